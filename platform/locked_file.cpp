// SPDX-License-Identifier: MIT
#include "platform/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/input_file.h"
#include "platform/runtime_error.h"
#include "platform/safe_file.h"

namespace twk {

namespace {

// Opens a regular file by name, takes an exclusive flock on it and reads it whole into bytes_. The
// constructor starts over until the locked descriptor and the name stand for the same file; fd_
// then keeps the lock while Replace or Remove acts on the name. Failures leave as a RuntimeError
// carrying display_name_.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool LockHeld(int fd) {
  // A signal may interrupt the wait with EINTR, which only means asking again; any other failure
  // leaves errno for the caller.
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

LockedFile::LockedFile(std::string directory, std::string name, std::string display_name,
                       bool create, const CommitHook* hook)
    : directory_(std::move(directory)),
      name_(std::move(name)),
      display_name_(std::move(display_name)),
      hook_(hook) {
  std::string path = directory_ + "/" + name_;
  for (;;) {
    UniqueFd fd(open(path.c_str(), kOpenFlags));
    if (fd.get() < 0 && errno == ENOENT) {
      if (!create) {
        return;
      }
      fd.Reset(open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0666));
      if (fd.get() < 0 && errno == EEXIST) {
        continue;  // another process made it first
      }
    }
    if (fd.get() < 0) {
      // O_NOFOLLOW answers a symbolic link with ELOOP; 0 makes Fail throw kFileAccess, where
      // CauseOfErrno would give kDeviceIo.
      Fail(errno == ELOOP ? 0 : errno);
    }
    struct stat by_fd {};
    if (fstat(fd.get(), &by_fd) != 0 || !S_ISREG(by_fd.st_mode)) {
      Fail(0);
    }
    if (!LockHeld(fd.get())) {
      Fail(errno);
    }
    // A change that came first has renamed another file over the name, or removed it: the lock
    // is on a file that is gone.
    struct stat by_name {};
    if (lstat(path.c_str(), &by_name) != 0 || IdentityOf(by_name) != IdentityOf(by_fd)) {
      continue;
    }
    fd_ = std::move(fd);
    break;
  }
  std::string block(64 * 1024, '\0');
  for (;;) {
    // The length so far is the offset: 70000 bytes come as 65536 and then 4464, and the short read
    // ends the loop.
    ssize_t got =
        ReadFully(fd_.get(), block.data(), block.size(), static_cast<off_t>(bytes_.size()));
    if (got < 0) {
      throw ReadError(CauseOfErrno(errno), display_name_);
    }
    bytes_.append(block, 0, static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < block.size()) {
      return;
    }
  }
}

void LockedFile::Fail(int error_number) const {
  throw RuntimeError(error_number == 0 ? ErrorCause::kFileAccess : CauseOfErrno(error_number),
                     display_name_);
}

void LockedFile::Replace(std::string_view bytes) {
  // The -1 keeps the permissions of an existing file. bytes_ still holds the old content
  // afterwards.
  SafeFile file(directory_, name_, display_name_, -1, hook_);
  file.Write(bytes);
  file.Commit();
}

void LockedFile::Remove() {
  if (!present()) {
    return;
  }
  if (hook_ != nullptr && *hook_) {
    (*hook_)(CommitStep::kDelete, display_name_);
  }
  std::string path = directory_ + "/" + name_;
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    Fail(errno);
  }
  SyncDirectory(directory_);
}

}  // namespace twk
