// SPDX-License-Identifier: MIT
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/runtime_error.h"

namespace twk {

// Opens regular files and reads them by offset through one descriptor. OpenRegular checks what was
// opened and hands over the descriptor, which InputFile then owns, recording the file's identity
// and size once.
FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

UniqueFd OpenRegular(const std::string& path, std::string_view name) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
  }
  struct stat st {};
  // Tests the open descriptor rather than the path, so the answer holds for the very file that
  // will be read.
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw RuntimeError(ErrorCause::kFileAccess, std::string(name));
  }
  // Non-blocking mode was needed only so that opening a FIFO could not hang.
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

InputFile::InputFile(UniqueFd fd, std::string name, const ReadHook* read_hook)
    : fd_(std::move(fd)), name_(std::move(name)), read_hook_(read_hook) {
  struct stat st {};
  if (fstat(fd_.get(), &st) != 0) {
    throw ReadError(CauseOfErrno(errno), name_);
  }
  identity_ = IdentityOf(st);
  size_ = static_cast<std::int64_t>(st.st_size);
}

std::size_t InputFile::ReadAt(char* data, std::size_t size, std::int64_t offset) const {
  // A nonzero answer from the hook skips the real read and is reported in place of errno.
  int error_number = read_hook_ != nullptr && *read_hook_ ? (*read_hook_)(name_, offset) : 0;
  ssize_t got =
      error_number == 0 ? ReadFully(fd_.get(), data, size, static_cast<off_t>(offset)) : -1;
  if (got < 0) {
    throw ReadError(CauseOfErrno(error_number != 0 ? error_number : errno), name_);
  }
  return static_cast<std::size_t>(got);
}

}  // namespace twk
