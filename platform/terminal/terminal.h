// SPDX-License-Identifier: MIT
#pragma once
// The real terminal, through ncursesw: shows page 0 of video memory and reads PC keys. The only
// code that talks to the terminal; no curses type leaves this folder.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/pc.h"

namespace twk {

class TerminalBackend : public Backend {
 public:
  // Sets the terminal up; nothing and a reason when it cannot be used.
  static std::unique_ptr<TerminalBackend> Open(std::string& error);
  ~TerminalBackend() override;

  void Changed(const Video& video) override;
  void Show(const Video& video) override;
  std::optional<PcKey> ReadKey(int timeout_ms) override;
  // Gives the terminal back and leaves the last screen readable in it.
  void Restore();

  struct Impl;

 private:
  explicit TerminalBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// What a program tells about itself for --help and --version, and its own option.
struct ProgramInfo {
  const char* name;     // "twkscan"
  const char* summary;  // one line for --help
  const char* help;     // the rest of --help
  // The lock file that keeps a second copy out of the working directory ("TWKSCAN.LCK"); none
  // when null.
  const char* lock_name = nullptr;
  // --init: run in the working directory without the terminal; answers the exit status. Null
  // when the program has no such option.
  int (*init)(const std::string& directory) = nullptr;
};

// A program's run in the terminal: answers the exit status and may leave lines in `notes`, which
// are printed on stderr, after the program's name, once the terminal is restored.
using TerminalProgram = std::function<int(Pc& pc, std::vector<std::string>& notes)>;

// The whole life of a program in a terminal: the arguments (--help, --version, --init where the
// program has it, else a usage error with status 2), the terminal tests (status 2 when not on
// one, or on one whose type cannot show the screen), the directory lock (one line and status 1
// when another copy runs in the directory), the run, its notes, and on a fatal error the message
// and file after the terminal is restored (status 1).
int RunInTerminal(int argc, char** argv, const ProgramInfo& info, const TerminalProgram& run);

}  // namespace twk
