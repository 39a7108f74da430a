// SPDX-License-Identifier: MIT
#include "platform/received_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/runtime_error.h"
#include "platform/safe_file.h"
#include "platform/unattended.h"

namespace twk {

namespace {

// Collects incoming bytes in a file without a final name while a second thread writes them, then
// links the finished file under its name. Write fills filling_, HandOver swaps it with the emptied
// writing_, and WriteFile writes and clears that, both sides sleeping on changed_. ReadBack and
// Publish call Drain first, so they work on every byte given to Write. A write error is kept in
// error_ and thrown on the caller's thread.
std::string ProcPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

ReceivedFile::ReceivedFile(std::string directory, std::string display_name)
    : directory_(std::move(directory)), display_name_(std::move(display_name)) {
  const char* by_rename = std::getenv("TWK_RECEIVED_BY_RENAME");
  links_ = by_rename == nullptr || std::strcmp(by_rename, "1") != 0;
#ifdef O_TMPFILE
  if (links_ && access("/proc/self/fd", X_OK) == 0) {
    fd_.Reset(open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
  }
#endif
  if (fd_.get() >= 0) {
    // O_TMPFILE takes the mode as given; the umask still decides, as for any new file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_.get(), 0644 & ~mask);
  } else {
    OpenNamed();
  }
  filling_.reserve(kPieceBytes);
  writing_.reserve(kPieceBytes);  // the two pieces change places, their room stays
  try {
    StopSignalsBlocked blocked;  // the writer leaves them to the thread that waits for them
    writer_ = std::thread(&ReceivedFile::WriteFile, this);
  } catch (const std::system_error& e) {
    Discard();
    throw RuntimeError(CauseOfErrno(e.code().value()), display_name_);
  }
}

void ReceivedFile::OpenNamed() {
  auto [fd, path] = OpenLockedTemporary(directory_, display_name_);
  fd_ = std::move(fd);
  temp_path_ = path;
}

ReceivedFile::~ReceivedFile() {
  // The writer uses fd_ and the buffers, so it is joined before they go. A piece it has not begun
  // is dropped.
  StopWriter();
  Discard();
}

void ReceivedFile::Discard() {
  // The name goes while the lock is held, so no other process takes the file for stale.
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

void ReceivedFile::Fail(int error_number) const {
  throw RuntimeError(CauseOfErrno(error_number), display_name_);
}

void ReceivedFile::Write(std::string_view bytes) {
  synced_ = false;
  while (!bytes.empty()) {
    // With filling_ empty, 300000 bytes are split into a full piece of 262144, handed over, and
    // 37856 that stay.
    std::size_t taken = std::min(bytes.size(), kPieceBytes - filling_.size());
    filling_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    size_ += static_cast<std::int64_t>(taken);
    if (filling_.size() == kPieceBytes) {
      HandOver();
    }
  }
}

void ReceivedFile::HandOver() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return writing_.empty(); });
  if (error_ != 0) {
    Fail(error_);
  }
  std::swap(writing_, filling_);
  lock.unlock();
  changed_.notify_all();
}

void ReceivedFile::Drain() {
  if (!filling_.empty()) {
    HandOver();
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return writing_.empty(); });
  if (error_ != 0) {
    Fail(error_);
  }
  // The last bytes go to the disk while the file is read back.
  if (written_ > written_back_) {
    StartWriting(fd_.get(), written_back_, written_ - written_back_);
    written_back_ = written_;
  }
}

void ReceivedFile::WriteFile() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !writing_.empty(); });
    if (stopping_) {
      return;
    }
    lock.unlock();
    // Written without the lock, so that Write can go on filling; the caller leaves writing_ alone
    // until it is empty.
    bool written = WriteFully(fd_.get(), writing_.data(), writing_.size(), written_);
    // Saved before locking, which might change errno.
    int error = errno;
    if (written) {
      written_ += static_cast<std::int64_t>(writing_.size());
      if (written_ - written_back_ >= kWriteBackBytes) {
        StartWriting(fd_.get(), written_back_, written_ - written_back_);
        written_back_ = written_;
      }
    }
    lock.lock();
    if (!written && error_ == 0) {
      error_ = error;
    }
    // Cleared after a failure too: otherwise HandOver and Drain would wait forever instead of
    // throwing error_.
    writing_.clear();
    changed_.notify_all();
  }
}

void ReceivedFile::StopWriter() {
  if (writer_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }
}

namespace {

// Errors of a link where the file system makes none.
bool NoLinksHere(int error_number) {
  return error_number == EPERM || error_number == EOPNOTSUPP || error_number == ENOSYS ||
         error_number == EMLINK;
}

// The rename into a free name: 0, or the errno. Where the system cannot refuse a taken name
// itself, the name is looked at first; only another program that writes the very name at that
// instant could come between, since the receiving program holds its directory's lock.
int RenameIntoFreeName(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  }
  struct stat taken {};
  if (lstat(to.c_str(), &taken) == 0) {
    return EEXIST;
  }
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

bool ReceivedFile::NameTemporary(const std::string& path) {
  if (links_) {
    if (link(temp_path_.c_str(), path.c_str()) == 0) {
      unlink(temp_path_.c_str());
      temp_path_.clear();
      return true;
    }
    if (errno == EEXIST) {
      return false;
    }
    if (!NoLinksHere(errno)) {
      Fail(errno);
    }
    links_ = false;
  }
  int error = RenameIntoFreeName(temp_path_, path);
  if (error == EEXIST) {
    return false;
  }
  if (error != 0) {
    Fail(error);
  }
  temp_path_.clear();
  return true;
}

InputFile ReceivedFile::ReadBack() {
  Drain();
  std::string path = temp_path_.empty() ? ProcPath(fd_.get()) : temp_path_;
  return InputFile(OpenRegular(path, display_name_), display_name_);
}

bool ReceivedFile::Publish(const std::string& name) {
  Drain();
  if (!synced_) {
    if (fsync(fd_.get()) != 0) {
      Fail(errno);
    }
    synced_ = true;
  }
  std::string path = directory_ + "/" + name;
  if (temp_path_.empty()) {
    // A link, unlike a rename, fails where the name is taken.
    if (linkat(AT_FDCWD, ProcPath(fd_.get()).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) !=
        0) {
      if (errno == EEXIST) {
        return false;
      }
      Fail(errno);
    }
  } else if (!NameTemporary(path)) {
    return false;
  }
  SyncDirectory(directory_);
  return true;
}

}  // namespace twk
