// SPDX-License-Identifier: MIT
#pragma once
// A file received from outside (a board's packet) that no other program sees until it is
// complete: written without a name into the directory, read back for a check, synced, and only
// then given a name that no file has. A file is never replaced.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "platform/input_file.h"

namespace twk {

class ReceivedFile {
 public:
  // Opens the file in `directory`. Where the file system has no files without a name, it has a
  // temporary name of the safe replacements (.twk-XXXXXX), held locked, so that a starting
  // program removes it once its writer is gone. A failure is a RuntimeError for `display_name`.
  ReceivedFile(std::string directory, std::string display_name);
  // Destroyed before Publish, it leaves nothing behind.
  ~ReceivedFile();
  ReceivedFile(const ReceivedFile&) = delete;
  ReceivedFile& operator=(const ReceivedFile&) = delete;

  // Appends the bytes; a failure ("Disk full") is a RuntimeError.
  void Write(std::string_view bytes);
  std::int64_t size() const { return size_; }
  // The bytes written so far, opened anew for reading.
  InputFile ReadBack() const;
  // Puts the file on the disk and gives it `name` in the directory, unless a file of that name
  // is there: false then, and the file stays unnamed for another name.
  bool Publish(const std::string& name);

 private:
  [[noreturn]] void Fail(int error_number) const;

  std::string directory_;
  std::string display_name_;
  UniqueFd fd_;
  std::string temp_path_;  // empty while the file has no name
  std::int64_t size_ = 0;
  bool synced_ = false;
};

}  // namespace twk
