// SPDX-License-Identifier: MIT
#pragma once
// What the DOS files share below them: whole reads and writes at an offset, handles that close
// themselves (so the file classes move and are destroyed by default), the poll hook that lets
// the screen follow long file work, and the commit steps a test may stop a process at.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace twk {

// Reads `size` bytes at `offset`, going on after short reads and interruptions, up to the end of
// the file: the number of bytes read, or -1 (errno set) when a read fails.
ssize_t ReadFully(int fd, char* data, std::size_t size, off_t offset);
// Writes the `size` bytes at `offset`, going on after short writes and interruptions; false
// (errno set) when a write fails.
bool WriteFully(int fd, const char* data, std::size_t size, off_t offset);
// Asks the system to start writing the range to the disk now, without waiting for it.
void StartWriting(int fd, off_t offset, off_t length);

// The bytes the directory's file system has free for this user, or -1 when it cannot tell.
std::int64_t FreeBytes(const std::string& directory);

// An open file descriptor, closed when the handle goes; a move leaves -1 behind.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset(std::exchange(other.fd_, -1));
    }
    return *this;
  }
  int get() const { return fd_; }
  // Gives the descriptor up to the caller, who closes it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and holds `fd`.
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// An open stream, closed when the handle goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Lets the screen catch up during long reads and writes that touch no other file; `poll` may be
// null or empty.
inline void CallPoll(const std::function<void()>* poll) {
  if (poll != nullptr && *poll) {
    (*poll)();
  }
}

// A step whose order on disk decides what a crash leaves: a flush to disk, a rename that puts a
// file in place, a delete.
enum class CommitStep { kSync, kRename, kDelete };
// Called just before every commit step with the name of the file concerned. Tests use it to stop
// a process at a chosen step; programs leave it empty.
using CommitHook = std::function<void(CommitStep, std::string_view)>;

// A file to be put on the disk at once with others: its commit step, its flush to the disk
// (answering 0, or the error number of its failure), and what a failure of the flush becomes
// (it raises the file's own error).
struct DiskSync {
  std::function<void()> step;
  std::function<int()> flush;
  std::function<void(int)> fail;
};
// Puts the files on the disk at once: the commit steps first, in order, then each flush on a
// thread of its own, so that the file system can write them all in one pass. A failure is that
// of the first file that failed, raised once every flush is over.
void SyncTogether(std::span<const DiskSync> files);

// Called before every read of a file's bytes (a block of a text file, records, a digest) with
// the file's name and the offset the read starts at; an answer other than 0 is taken for the
// read's error number. Tests use it to make a read fail half-way; programs leave it empty, and
// the read path then only tests it once per block.
using ReadHook = std::function<int(std::string_view, std::int64_t)>;

}  // namespace twk
