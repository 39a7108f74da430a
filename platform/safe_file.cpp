// SPDX-License-Identifier: MIT
#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/runtime_error.h"

namespace twk {

namespace {

constexpr std::string_view kTempPrefix = ".twk-";
constexpr std::size_t kTempNameLength = 11;  // ".twk-" and six characters

bool IsTempName(std::string_view name) {
  return name.size() == kTempNameLength && name.substr(0, kTempPrefix.size()) == kTempPrefix;
}

// A fresh temporary name in the directory, not yet taken when it was chosen.
std::string TempPathIn(const std::string& directory) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> counter{0};  // threads of a test may ask at once
  std::uint64_t seed = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^
                       static_cast<std::uint64_t>(std::time(nullptr)) ^ (++counter << 20);
  std::string path = directory + "/" + std::string(kTempPrefix);
  for (int i = 0; i < 6; ++i) {
    path += kLetters[seed % (sizeof kLetters - 1)];
    seed = seed / (sizeof kLetters - 1) + 0x2545F4914F6CDD1DULL * (seed + 1);
  }
  return path;
}

}  // namespace

void SyncDirectory(const std::string& directory) {
  int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

SafeFile::SafeFile(std::string directory, std::string final_name, std::string display_name,
                   int mode, const CommitHook* hook)
    : directory_(std::move(directory)),
      final_path_(directory_ + "/" + final_name),
      display_name_(std::move(display_name)),
      hook_(hook) {
  struct stat old {};
  bool exists = stat(final_path_.c_str(), &old) == 0;
  struct stat link {};
  if (lstat(final_path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // The link stays; its target is replaced, by a temporary file beside the target.
    char* target = realpath(final_path_.c_str(), nullptr);
    if (target == nullptr) {
      throw RuntimeError(ErrorCause::kPathNotFound, display_name_);
    }
    final_path_ = target;
    std::free(target);
    directory_ = DirectoryOf(final_path_);
  }
  // A rewritten file keeps the permissions it had, unless the caller fixes them.
  mode_t wanted;
  if (mode >= 0) {
    wanted = static_cast<mode_t>(mode);
  } else if (exists) {
    wanted = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    wanted = 0666 & ~mask;
  }
  int fd = -1;
#ifdef O_TMPFILE
  if (access("/proc/self/fd", X_OK) == 0) {
    fd = open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  }
#endif
  if (fd >= 0) {
    flock(fd, LOCK_EX);
    Adopt(fd, wanted);
  } else {
    OpenNamed(wanted);
  }
}

// Writes through the open temporary file from here on, with the permissions wanted.
void SafeFile::Adopt(int fd, mode_t mode) {
  // A file system without modes (FAT: ENOSYS, EPERM) gives every file the mount's: the file
  // is written all the same, or nothing could be kept there.
  if (fchmod(fd, mode) == 0 || errno == ENOSYS || errno == EPERM || errno == EOPNOTSUPP) {
    file_.reset(fdopen(fd, "wb"));
  }
  if (file_ == nullptr) {
    int error_number = errno;
    close(fd);
    Fail(error_number);
  }
}

std::pair<UniqueFd, std::string> OpenLockedTemporary(const std::string& directory,
                                                     const std::string& display_name) {
  for (;;) {
    std::string pattern = directory + "/" + std::string(kTempPrefix) + "XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      throw RuntimeError(CauseOfErrno(errno), display_name);
    }
    // Held from here on; a starting program that removed the file before the lock was taken
    // has left this process a file without a name: take another.
    flock(fd, LOCK_EX);
    struct stat by_fd {};
    struct stat by_name {};
    if (fstat(fd, &by_fd) != 0 || lstat(pattern.c_str(), &by_name) != 0 ||
        by_fd.st_ino != by_name.st_ino || by_fd.st_dev != by_name.st_dev) {
      close(fd);
      continue;
    }
    return {UniqueFd(fd), pattern};
  }
}

// The named form, where the file system has no unnamed temporary files.
void SafeFile::OpenNamed(mode_t mode) {
  auto [fd, path] = OpenLockedTemporary(directory_, display_name_);
  temp_ = TempName(path);
  Adopt(fd.Release(), mode);
}

// Gives the complete, synced unnamed temporary file a name beside its final place.
void SafeFile::NameUnnamed() {
  std::string proc = "/proc/self/fd/" + std::to_string(fileno(file_.get()));
  for (;;) {
    std::string path = TempPathIn(directory_);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = TempName(path);
      return;
    }
    if (errno != EEXIST) {
      Fail(errno);
    }
  }
}

void SafeFile::TempName::Remove() {
  if (!path_.empty()) {
    unlink(path_.c_str());
    path_.clear();
  }
}

void SafeFile::Discard() {
  // The name goes while the lock is held, so no other process can take the file for stale.
  temp_.Remove();
  file_.reset();
}

void SafeFile::Fail(int error_number) {
  Discard();
  throw RuntimeError(CauseOfErrno(error_number), display_name_);
}

void SafeFile::Step(CommitStep step) const {
  if (hook_ != nullptr && *hook_) {
    (*hook_)(step, display_name_);
  }
}

void SafeFile::Write(std::string_view bytes) {
  if (file_ == nullptr) {
    return;
  }
  synced_ = synced_ && bytes.empty();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    Fail(errno);
  }
}

void SafeFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void SafeFile::StartWriteBack() {
  if (file_ == nullptr) {
    return;
  }
  if (std::fflush(file_.get()) != 0) {
    Fail(errno);
  }
  StartWriting(fileno(file_.get()), 0, 0);
}

void SafeFile::Commit(DirectorySync directory) {
  if (file_ == nullptr) {
    return;
  }
  if (!synced_) {
    if (std::fflush(file_.get()) != 0) {
      Fail(errno);
    }
    Step(CommitStep::kSync);
    if (fsync(fileno(file_.get())) != 0) {
      Fail(errno);
    }
  }
  if (temp_.empty()) {
    NameUnnamed();
  }
  Step(CommitStep::kRename);
  if (rename(temp_.path().c_str(), final_path_.c_str()) != 0) {
    Fail(errno);
  }
  temp_.Release();
  // The lock goes only now that the temporary name is gone.
  file_.reset();
  // The rename itself reaches the disk with the directory.
  if (directory == DirectorySync::kNow) {
    SyncDirectory(directory_);
  }
}

DiskSync SafeFile::ToSync() {
  if (file_ == nullptr) {
    return {[] {}, [] { return 0; }, [](int) {}};
  }
  return {[this] { Step(CommitStep::kSync); },
          [this] {
            if (std::fflush(file_.get()) != 0 || fsync(fileno(file_.get())) != 0) {
              return errno;
            }
            synced_ = true;
            return 0;
          },
          [this](int error_number) { Fail(error_number); }};
}

UniqueFd CreateUnnamedFile(const std::string& directory, std::string_view name) {
  UniqueFd fd;
#ifdef O_TMPFILE
  fd = UniqueFd(open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
#endif
  if (fd.get() < 0) {
    std::FILE* file = std::tmpfile();
    if (file != nullptr) {
      fd = UniqueFd(dup(fileno(file)));
      std::fclose(file);
    }
  }
  if (fd.get() < 0) {
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
  }
  return fd;
}

void RemoveStaleTemporariesIn(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    return;
  }
  while (dirent* entry = readdir(dir)) {
    if (!IsTempName(entry->d_name)) {
      continue;
    }
    std::string path = directory + "/" + entry->d_name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat by_fd {};
    struct stat by_name {};
    // The writer holds its lock until the name is gone: a file that can be locked is stale.
    if (fstat(fd, &by_fd) == 0 && S_ISREG(by_fd.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &by_name) == 0 && by_name.st_ino == by_fd.st_ino &&
        by_name.st_dev == by_fd.st_dev) {
      unlink(path.c_str());
    }
    close(fd);
  }
  closedir(dir);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace twk
