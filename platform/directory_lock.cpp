// SPDX-License-Identifier: MIT
#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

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

// Why the open file cannot serve as the lock file, or nothing. Such a name was put there by
// someone else; taking it over would change a file outside the directory (the lock file's mode)
// or delete what they put there, and running unlocked beside another copy could lose data.
std::string RefusalOf(const struct stat& file) {
  if (!S_ISREG(file.st_mode)) {
    return "is no regular file";
  }
  if (file.st_nlink > 1) {
    return "is a hard link";
  }
  return {};
}

// The process ID the lock file holds, or 0.
long HolderOf(int fd) {
  char text[24] = {};
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
  return pid > 0 ? pid : 0;
}

// Writes this process's ID into the lock file it holds; a file it may only read stays as it is.
void NameHolder(int fd) {
  std::string text = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), text.size(), 0) < 0) {
    return;  // the lock holds without the name
  }
}

bool IsSymbolicLink(const std::string& path) {
  struct stat by_name {};
  return lstat(path.c_str(), &by_name) == 0 && S_ISLNK(by_name.st_mode);
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& directory, const std::string& name)
    : path_(directory + "/" + name) {
  // Never through a link, and a FIFO or a device opens without waiting or taking the terminal.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (;;) {
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && errno != ELOOP) {
      // Another user's lock file is locked as well through a descriptor for reading.
      fd = open(path_.c_str(), O_RDONLY | kFlags);
    }
    if (fd < 0) {
      if (IsSymbolicLink(path_)) {
        outcome_ = Outcome::kRefused;
        refusal_ = "is a symbolic link";
        return;
      }
      // A directory that refuses the lock file refuses every other file as well.
      outcome_ = Outcome::kUnlocked;
      return;
    }
    struct stat file {};
    if (fstat(fd, &file) != 0) {
      close(fd);
      outcome_ = Outcome::kUnlocked;
      return;
    }
    if (file.st_nlink != 0) {  // 0: removed by the holder before, taken care of below
      if (std::string refusal = RefusalOf(file); !refusal.empty()) {
        close(fd);
        outcome_ = Outcome::kRefused;
        refusal_ = std::move(refusal);
        return;
      }
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Held by another process, or a file system that takes no locks: no lock either way.
      bool busy = errno == EWOULDBLOCK;
      holder_ = busy ? HolderOf(fd) : 0;
      close(fd);
      outcome_ = busy ? Outcome::kBusy : Outcome::kUnlocked;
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
    NameHolder(fd);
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
