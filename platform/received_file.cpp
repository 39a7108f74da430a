// SPDX-License-Identifier: MIT
#include "platform/received_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime_error.h"
#include "platform/safe_file.h"

namespace twk {

namespace {

std::string ProcPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

ReceivedFile::ReceivedFile(std::string directory, std::string display_name)
    : directory_(std::move(directory)), display_name_(std::move(display_name)) {
#ifdef O_TMPFILE
  if (access("/proc/self/fd", X_OK) == 0) {
    fd_.Reset(open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
  }
#endif
  if (fd_.get() >= 0) {
    // O_TMPFILE takes the mode as given; the umask still decides, as for any new file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_.get(), 0644 & ~mask);
    return;
  }
  for (;;) {
    std::string pattern = directory_ + "/.twk-XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      throw RuntimeError(CauseOfErrno(errno), display_name_);
    }
    // The lock tells a starting program that the file is not stale; one that removed it before
    // the lock was taken has left this process a file without a name: take another.
    flock(fd, LOCK_EX);
    struct stat by_fd {};
    struct stat by_name {};
    if (fstat(fd, &by_fd) == 0 && lstat(pattern.c_str(), &by_name) == 0 &&
        by_fd.st_ino == by_name.st_ino && by_fd.st_dev == by_name.st_dev) {
      fd_.Reset(fd);
      temp_path_ = pattern;
      return;
    }
    close(fd);
  }
}

ReceivedFile::~ReceivedFile() {
  // The name goes while the lock is held, so no other process takes the file for stale.
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
  }
}

void ReceivedFile::Fail(int error_number) const {
  throw RuntimeError(CauseOfErrno(error_number), display_name_);
}

void ReceivedFile::Write(std::string_view bytes) {
  if (!WriteFully(fd_.get(), bytes.data(), bytes.size(), size_)) {
    Fail(errno);
  }
  size_ += static_cast<std::int64_t>(bytes.size());
  synced_ = false;
}

InputFile ReceivedFile::ReadBack() const {
  std::string path = temp_path_.empty() ? ProcPath(fd_.get()) : temp_path_;
  return InputFile(OpenRegular(path, display_name_), display_name_);
}

bool ReceivedFile::Publish(const std::string& name) {
  if (!synced_) {
    if (fsync(fd_.get()) != 0) {
      Fail(errno);
    }
    synced_ = true;
  }
  std::string path = directory_ + "/" + name;
  // A link, unlike a rename, fails where the name is taken.
  int linked = temp_path_.empty() ? linkat(AT_FDCWD, ProcPath(fd_.get()).c_str(), AT_FDCWD,
                                           path.c_str(), AT_SYMLINK_FOLLOW)
                                  : link(temp_path_.c_str(), path.c_str());
  if (linked != 0) {
    if (errno == EEXIST) {
      return false;
    }
    Fail(errno);
  }
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  SyncDirectory(directory_);
  return true;
}

}  // namespace twk
