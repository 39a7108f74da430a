// SPDX-License-Identifier: MIT
#pragma once
// One writer per working directory and program: an advisory lock (flock) on a lock file of the
// program's own, so a second copy of the program in the same directory is refused while another
// program of the suite may run beside it. The kernel drops the lock when its process dies, so a
// crash never leaves a stale lock; the lock file goes when the program ends, and a file left by a
// killed process is harmless and taken over by the next run. The holder writes its process ID
// into the file, so that a copy refused can say which process holds the lock.

#include <string>

namespace twk {

class DirectoryLock {
 public:
  enum class Outcome { kHeld, kBusy, kUnlocked, kRefused };

  // Takes the lock on `directory`/`name` without waiting. kBusy when another process holds it;
  // kUnlocked when the directory cannot take a lock file (it cannot be written, so there is no
  // writer to keep out) or its file system takes no locks; kRefused, with the cause, when the
  // name is taken by something that is no lock file of ours: a symbolic link, a file with
  // another name elsewhere (a hard link), a directory, a FIFO or a device. The lock file is never
  // opened through a link, so nothing outside the directory is created or changed.
  DirectoryLock(const std::string& directory, const std::string& name);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  Outcome outcome() const { return outcome_; }
  // kBusy: the process that holds the lock, as its lock file names it, or 0 when it names none.
  long holder() const { return holder_; }
  // Why the lock was refused: "is a symbolic link", "is a hard link" or "is no regular file".
  const std::string& refusal() const { return refusal_; }

  // Removes the lock file of the lock this process holds. Safe in a signal handler: the process
  // is about to die and its lock with it.
  static void RemoveOnSignal();

 private:
  Outcome outcome_ = Outcome::kUnlocked;
  int fd_ = -1;
  std::string path_;
  std::string refusal_;
  long holder_ = 0;
};

}  // namespace twk
