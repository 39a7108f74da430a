// SPDX-License-Identifier: MIT
#pragma once
// A small file that two programs change (the replies waiting for a board, which the Viewer
// adds and the dialer takes away): one change at a time, each reading the file whole and
// writing it whole by safe replacement, so that no change is lost to another and a crash
// leaves the old file or the new one.

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace twk {

class LockedFile {
 public:
  // Takes the lock of `directory`/`name`, waiting while another process holds it: an advisory
  // lock on the file itself, checked to be on the file the name stands for once it is held (a
  // change renames a new file over the name). The name is never followed through a symbolic
  // link, and must be a regular file. A missing file is created empty when `create`; otherwise
  // nothing is held and the file reads as absent. A failure is a RuntimeError for
  // `display_name`.
  LockedFile(std::string directory, std::string name, std::string display_name, bool create,
             const CommitHook* hook = nullptr);

  bool present() const { return fd_.get() >= 0; }
  // The file's bytes when the lock was taken.
  const std::string& bytes() const { return bytes_; }
  // Replaces the file by safe replacement; the lock is held until the object goes.
  void Replace(std::string_view bytes);
  // Removes the file.
  void Remove();

 private:
  [[noreturn]] void Fail(int error_number) const;

  std::string directory_;
  std::string name_;
  std::string display_name_;
  const CommitHook* hook_;
  UniqueFd fd_;  // holds the lock
  std::string bytes_;
};

}  // namespace twk
