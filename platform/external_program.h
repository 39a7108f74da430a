// SPDX-License-Identifier: MIT
#pragma once
// Other programs the Viewer starts: the user's editor, on a text of its own in a private
// temporary file. The terminal is the backend's to hand over (Backend::RunProgram); this is
// what lies below it.

#include <string>
#include <string_view>
#include <vector>

namespace twk {

// Runs the program (argv[0] found on the PATH) and waits for its end; while it runs, Ctrl-C
// and Ctrl-\ are its own, and Ctrl-Z stops it and this process together. With `terminal` false
// it runs with none: no controlling terminal, its input and output /dev/null. Answers its exit
// status, or -1 when it could not be started or was ended by a signal.
int RunExternalProgram(const std::vector<std::string>& argv, bool terminal);

// The command that edits the file, as mail programs choose the editor: $VISUAL, else $EDITOR
// (either run by the shell, so that it may hold arguments; the file is its own argument, never
// part of the command's text), else nano where the PATH has it, else vi.
std::vector<std::string> EditorCommand(const std::string& path);

// A text in a temporary file that only the user may read (mode 0600, in $TMPDIR or /tmp), for
// another program to change; removed when the object goes. A failure is a RuntimeError.
class PrivateTextFile {
 public:
  PrivateTextFile(std::string_view suffix, std::string_view text);
  ~PrivateTextFile();
  PrivateTextFile(const PrivateTextFile&) = delete;
  PrivateTextFile& operator=(const PrivateTextFile&) = delete;

  const std::string& path() const { return path_; }
  // Leaves the file in place when the object goes: the text is worth keeping.
  void Keep() { keep_ = true; }
  // The file's text now, under whatever name the program gave it back (an editor may have
  // replaced it by a new file); empty when it was removed.
  std::string Read() const;

 private:
  std::string path_;
  bool keep_ = false;
};

}  // namespace twk
