// SPDX-License-Identifier: MIT
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

namespace twk {

// Reads and writes at explicit offsets, so the descriptor's own file position is neither used nor
// moved. The two loops resume after a short transfer and retry on EINTR; a read also ends at end
// of file, so a count below the requested size means the file ended there. SyncTogether runs
// callbacks that its callers supply, spreading the flushes over a few threads and reporting
// failures from the calling thread.
ssize_t ReadFully(int fd, char* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return -1;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool WriteFully(int fd, const char* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t put = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0) {
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

std::int64_t FreeBytes(const std::string& directory) {
  struct statvfs fs {};
  if (statvfs(directory.c_str(), &fs) != 0) {
    return -1;
  }
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4096000. Widening both
  // first keeps the product in 64 bits.
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

void StartWriting(int fd, off_t offset, off_t length) {
#if defined(__linux__)
  // Only starts the write-out, so its result is ignored; durability still needs a real flush.
  sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)offset;
  (void)length;
#endif
}

void SyncTogether(std::span<const DiskSync> files) {
  // Enough flushes at once for the file system to gather them, however many files there are.
  constexpr std::size_t kMostThreads = 8;
  for (const DiskSync& file : files) {
    file.step();
  }
  std::vector<int> errors(files.size(), 0);
  const std::size_t threads = std::min(files.size(), kMostThreads);
  auto flush_share = [&](std::size_t first) {
    // Strided shares: with 20 files and 8 threads, share 3 flushes files 3, 11 and 19. No index
    // falls in two shares, so errors needs no lock.
    for (std::size_t i = first; i < files.size(); i += threads) {
      errors[i] = files[i].flush();
    }
  };
  {
    // The jthreads join when this block ends, so errors is complete before it is read below.
    std::vector<std::jthread> helpers;
    for (std::size_t first = 1; first < threads; ++first) {
      helpers.emplace_back(flush_share, first);
    }
    if (threads > 0) {
      flush_share(0);  // a share on this thread too
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (errors[i] != 0) {
      files[i].fail(errors[i]);
    }
  }
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) {
    close(fd_);
  }
  fd_ = fd;
}

}  // namespace twk
