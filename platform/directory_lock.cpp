// SPDX-License-Identifier: MIT
#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace twk {

namespace {

// The held lock file's path, for the signal handler (which may touch nothing but this).
char g_held_path[4096];

bool SameFile(int fd, const std::string& path) {
  struct stat by_fd {};
  struct stat by_name {};
  return fstat(fd, &by_fd) == 0 && lstat(path.c_str(), &by_name) == 0 &&
         by_fd.st_ino == by_name.st_ino && by_fd.st_dev == by_name.st_dev;
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& directory, const std::string& name)
    : path_(directory + "/" + name) {
  for (;;) {
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Another user's lock file is locked as well through a descriptor for reading.
      fd = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      // A directory that refuses the lock file refuses every other file as well.
      outcome_ = Outcome::kUnlocked;
      return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      outcome_ = Outcome::kBusy;
      return;
    }
    // The holder before may have removed the file just before it let go: lock the one in place.
    if (!SameFile(fd, path_)) {
      close(fd);
      continue;
    }
    // Readable by all whatever the umask: another user's copy in a shared directory must be
    // able to open it to find it locked.
    fchmod(fd, 0644);
    fd_ = fd;
    outcome_ = Outcome::kHeld;
    if (path_.size() < sizeof g_held_path) {
      std::memcpy(g_held_path, path_.c_str(), path_.size() + 1);
    }
    return;
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) {
    g_held_path[0] = '\0';
    unlink(path_.c_str());  // while still held, so no one locks a file about to go
    close(fd_);
  }
}

void DirectoryLock::RemoveOnSignal() {
  if (g_held_path[0] != '\0') {
    unlink(g_held_path);
  }
}

}  // namespace twk
