// SPDX-License-Identifier: MIT
#pragma once
// An input file (a capture, a packet) open for reading by one descriptor, so that everything
// read of it, and its digest, comes from the one file that was opened, whatever happens to its
// name meanwhile.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace twk {

// Which file a name stood for: its device and inode number.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a stat call described.
FileIdentity IdentityOf(const struct stat& st);

// Opens a regular file for reading; a FIFO or a device put in its place is opened without
// waiting and refused ("Path/File access error"). A RuntimeError with the cause for `name`.
UniqueFd OpenRegular(const std::string& path, std::string_view name);

class InputFile {
 public:
  // Takes over a descriptor of a regular file; `read_hook` (may be null) is called before every
  // read, as for the other files of the working directory.
  InputFile(UniqueFd fd, std::string name, const ReadHook* read_hook = nullptr);

  // Up to `size` bytes at `offset`, fewer only at the end of the file: how many it got. A read
  // that fails is a ReadError for the file.
  std::size_t ReadAt(char* data, std::size_t size, std::int64_t offset) const;
  const std::string& name() const { return name_; }
  const FileIdentity& identity() const { return identity_; }
  // The size when the file was opened.
  std::int64_t size() const { return size_; }

 private:
  UniqueFd fd_;
  std::string name_;
  const ReadHook* read_hook_;
  FileIdentity identity_;
  std::int64_t size_ = 0;
};

}  // namespace twk
