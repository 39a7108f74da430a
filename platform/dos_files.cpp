// SPDX-License-Identifier: MIT
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/text_field.h"

namespace twk {

// Works on names inside one directory: Resolve settles the spelling, PathOf joins it to the
// directory, and system calls or the file classes do the rest. Examine reports trouble as a state,
// while the methods that open or delete throw it with the name as the caller gave it. The objects
// returned for open files are handed pointers to the hooks kept here, not copies, and those
// pointers are good only while this Dos exists.
Dos::Dos(std::string directory) : directory_(std::move(directory)) {}

void Dos::Poll() const {
  if (on_poll_) {
    on_poll_();
  }
}

std::string Dos::Resolve(std::string_view name) const {
  // The set is given its length, 3, so that the NUL belongs to it; a view made from the plain
  // literal would end before it.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    throw RuntimeError(ErrorCause::kBadFileName, std::string(name));
  }
  std::string exact = directory_ + "/" + std::string(name);
  struct stat st {};
  // An exact match wins over one of another case, and lstat lets a dangling link count as a name
  // that exists.
  if (lstat(exact.c_str(), &st) == 0) {
    return std::string(name);
  }
  DIR* dir = opendir(directory_.c_str());
  if (dir == nullptr) {
    // The name goes back as given, so the failure shows in the call that uses the path.
    return std::string(name);
  }
  std::string found(name);
  while (dirent* entry = readdir(dir)) {
    if (SameFolded(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string Dos::PathOf(std::string_view name) const {
  return directory_ + "/" + Resolve(name);
}

void Dos::Step(CommitStep step, std::string_view name) const {
  if (commit_hook_) {
    commit_hook_(step, name);
  }
}

bool Dos::CanOpen(std::string_view name) const {
  return Examine(name).kind == FileState::kReadable;
}

FileState Dos::Examine(std::string_view name) const {
  FileState state;
  auto unreadable = [&state](ErrorCause cause) {
    state.kind = FileState::kUnreadable;
    state.cause = cause;
    return state;
  };
  std::string path;
  try {
    path = PathOf(name);
  } catch (const RuntimeError& e) {
    return unreadable(e.cause());
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    // Only ENOENT leaves the state at kAbsent; a failure such as EACCES must not pass for a
    // missing file.
    return errno == ENOENT ? state : unreadable(CauseOfErrno(errno));
  }
  if (S_ISLNK(st.st_mode)) {
    state.link = true;
    if (stat(path.c_str(), &st) != 0) {
      // A dangling link is there, but what it names is not.
      return unreadable(errno == ENOENT ? ErrorCause::kPathNotFound : CauseOfErrno(errno));
    }
  }
  if (!S_ISREG(st.st_mode)) {
    return unreadable(ErrorCause::kFileAccess);  // a directory, FIFO, device or socket
  }
  state.hard_linked = st.st_nlink > 1;
  // The name may stand for something else since the check above: O_NONBLOCK keeps a FIFO from
  // holding up the open, and the fstat below checks the type again.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return unreadable(CauseOfErrno(errno));
  }
  char byte;
  // A file can open and still fail to read, so one byte is tried. An empty file gives 0 and counts
  // as readable.
  bool read_fails = pread(fd, &byte, 1, 0) < 0;
  // Kept now, since fstat and close may overwrite errno.
  int error_number = errno;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (read_fails) {
    return unreadable(CauseOfErrno(error_number));
  }
  if (!regular) {
    return unreadable(ErrorCause::kFileAccess);
  }
  state.kind = FileState::kReadable;
  return state;
}

std::optional<Fingerprint> Dos::FingerprintOf(std::string_view name) const {
  FileState state = Examine(name);
  if (state.kind == FileState::kAbsent) {
    return std::nullopt;
  }
  if (state.kind == FileState::kUnreadable) {
    throw ReadError(state.cause, std::string(name));
  }
  UniqueFd fd = OpenRegular(PathOf(name), name);
  Fingerprint print;
  std::string block(1 << 20, '\0');
  for (off_t offset = 0;; offset += static_cast<off_t>(block.size())) {
    // Every block but the last is filled whole, so the digest is that of the bytes in one go.
    int error_number = read_hook_ ? read_hook_(name, offset) : 0;
    // A nonzero answer from the read hook stands for the errno of a failed read, and the file is
    // not touched.
    ssize_t got = error_number == 0 ? ReadFully(fd.get(), block.data(), block.size(), offset) : -1;
    if (got < 0) {
      throw ReadError(CauseOfErrno(error_number != 0 ? error_number : errno), std::string(name));
    }
    print.Add(std::string_view(block).substr(0, static_cast<std::size_t>(got)));
    // A short block is the end. A file of exactly 1 MiB takes two rounds: a full block, then one
    // of 0 bytes.
    if (static_cast<std::size_t>(got) < block.size()) {
      return print;
    }
  }
}

std::optional<FileIdentity> Dos::IdentityOf(std::string_view name) const {
  struct stat st {};
  if (stat(PathOf(name).c_str(), &st) != 0) {
    return std::nullopt;
  }
  return twk::IdentityOf(st);
}

TextIn Dos::OpenInput(std::string_view name) {
  Poll();
  UniqueFd fd = OpenRegular(PathOf(name), name);
  std::FILE* file = fdopen(fd.get(), "rb");
  if (file == nullptr) {
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
  }
  // Released only after fdopen has succeeded: from then on closing the stream closes the
  // descriptor, and a second owner would close it again.
  fd.Release();  // the stream has it
  return TextIn(file, std::string(name), PollHook(), &read_hook_);
}

InputFile Dos::OpenFile(std::string_view name) {
  Poll();
  return InputFile(OpenRegular(PathOf(name), name), std::string(name), &read_hook_);
}

SafeFile Dos::Replace(std::string_view name, int mode) {
  Poll();
  return SafeFile(directory_, Resolve(name), std::string(name), mode, &commit_hook_);
}

LockedFile Dos::Lock(std::string_view name, bool create) {
  Poll();
  return LockedFile(directory_, Resolve(name), std::string(name), create, &commit_hook_);
}

RecordFile Dos::OpenRecords(std::string_view name, std::size_t record_length, bool writable) {
  Poll();
  std::string path = PathOf(name);
  int fd = writable ? open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666)
                    : OpenRegular(path, name).Release();
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A file that may only be read still serves for reading; a write to it fails.
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    // With O_NOFOLLOW a symbolic link makes open fail with ELOOP, reported like any other name
    // that is no regular file.
    throw RuntimeError(errno == ELOOP ? ErrorCause::kFileAccess : CauseOfErrno(errno),
                       std::string(name));
  }
  // Checked on the open descriptor, so the answer holds for the very file in use. `writable` stays
  // true after the fallback to reading, so a hard-linked file is refused then too.
  struct stat st {};
  // Records written to a file with another name would reach that file too.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writable && st.st_nlink > 1)) {
    close(fd);
    throw RuntimeError(ErrorCause::kFileAccess, std::string(name));
  }
  return RecordFile(fd, record_length, std::string(name), PollHook(), &commit_hook_, &read_hook_);
}

void Dos::Delete(std::string_view name) {
  if (!DeleteIfPresent(name)) {
    throw RuntimeError(ErrorCause::kFileNotFound, std::string(name));
  }
}

bool Dos::DeleteIfPresent(std::string_view name) {
  Poll();
  std::string path = PathOf(name);
  // The hook runs before the unlink, and so also for a name that turns out to be absent.
  Step(CommitStep::kDelete, name);
  if (unlink(path.c_str()) != 0) {
    if (errno == ENOENT) {
      return false;
    }
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
  }
  return true;
}

void Dos::RemoveStaleTemporaries() {
  RemoveStaleTemporariesIn(directory_);
}

void Dos::RemoveStaleTemporariesBeside(std::string_view name) {
  std::string path = PathOf(name);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    return;
  }
  // realpath follows the whole chain of links and answers null for a dangling one, which leaves
  // nothing to do. Its result is allocated with malloc, hence the free.
  char* target = realpath(path.c_str(), nullptr);
  if (target != nullptr) {
    RemoveStaleTemporariesIn(DirectoryOf(target));
    std::free(target);
  }
}

}  // namespace twk
