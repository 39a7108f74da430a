// SPDX-License-Identifier: MIT
#include "platform/kept_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/runtime_error.h"
#include "platform/safe_file.h"

namespace twk {

namespace {

// Takes a file from a locked temporary one to its own name in steps that the caller orders. A
// KeptFile gathers bytes through Write, offers them for syncing through ToSync and can be moved to
// another folder by MoveTo; NameIfFree then turns the temporary name into the wanted one. The sync
// and the rename each tell the optional hook first. The destructor unlinks whatever path the
// object still holds, so Release has to come before another owner relies on that name.
void Step(const CommitHook* hook, CommitStep step, std::string_view name) {
  if (hook != nullptr && *hook) {
    (*hook)(step, name);
  }
}

std::string BaseName(const std::string& path) {
  // Without a slash find_last_of answers npos, and npos + 1 wraps to 0, so a plain name comes back
  // whole; "a/b" gives "b".
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

void MakeFolder(const std::string& directory, std::string_view name) {
  std::string path = directory + "/" + std::string(name);
  struct stat state {};
  // lstat looks at the name itself: a link to a folder shows as a link here and is refused, where
  // stat would have accepted it.
  if (lstat(path.c_str(), &state) == 0) {
    if (!S_ISDIR(state.st_mode)) {
      throw RuntimeError(ErrorCause::kPathNotFound, std::string(name));
    }
    return;
  }
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
  }
}

KeptFile::KeptFile(const std::string& directory, std::string display_name)
    : display_name_(std::move(display_name)) {
  auto [fd, path] = OpenLockedTemporary(directory, display_name_);
  fd_ = std::move(fd);
  path_ = std::move(path);
}

KeptFile::~KeptFile() {
  if (!path_.empty()) {
    unlink(path_.c_str());  // while the lock is held: nobody takes it for stale meanwhile
  }
}

void KeptFile::Write(std::string_view bytes) {
  // Written at offset size_, not at the descriptor's own position. size_ grows only after a full
  // write: pieces of 3 and 5 bytes go to offsets 0 and 3 and leave it at 8.
  if (!WriteFully(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(size_))) {
    throw RuntimeError(CauseOfErrno(errno), display_name_);
  }
  size_ += static_cast<std::int64_t>(bytes.size());
}

DiskSync KeptFile::ToSync(const CommitHook* hook) {
  // The callbacks hold this object's address, so it may not be moved or destroyed until the sync
  // is over.
  return {
      [this, hook] { Step(hook, CommitStep::kSync, display_name_); },
      [this] { return fdatasync(fd_.get()) != 0 ? errno : 0; },
      [this](int error_number) { throw RuntimeError(CauseOfErrno(error_number), display_name_); }};
}

void KeptFile::MoveTo(const std::string& folder) {
  std::string moved = folder + "/" + BaseName(path_);
  if (rename(path_.c_str(), moved.c_str()) != 0) {
    throw RuntimeError(CauseOfErrno(errno), display_name_);
  }
  // Changed only once the rename has worked, so the destructor unlinks the file where it really
  // is.
  path_ = std::move(moved);
}

std::string KeptFile::temp_name() const {
  return BaseName(path_);
}

Naming NameIfFree(const std::string& folder, const std::string& from, const std::string& to,
                  const CommitHook* hook) {
  std::string source = folder + "/" + from;
  std::string target = folder + "/" + to;
  Step(hook, CommitStep::kRename, to);
  struct stat state {};
  if (lstat(source.c_str(), &state) != 0) {
    return Naming::kGone;  // named before: by a run that stopped before it had done the rest
  }
  // The flag makes the check and the rename one step; a plain rename would replace a file that has
  // the target name.
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return Naming::kNamed;
  }
  if (errno == EEXIST) {
    return Naming::kTaken;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    throw RuntimeError(CauseOfErrno(errno), to);
  }
  // A file system without the exclusive rename: a second name, then the first one goes.
  if (link(source.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) {
      return Naming::kTaken;
    }
    throw RuntimeError(CauseOfErrno(errno), to);
  }
  unlink(source.c_str());
  return Naming::kNamed;
}

void RemoveTemporary(const std::string& folder, const std::string& name) {
  unlink((folder + "/" + name).c_str());
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    return entries;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    struct stat state {};
    // Besides hidden names this drops links, folders and entries that vanished after readdir gave
    // them.
    if (name.empty() || name[0] == '.' ||
        fstatat(dirfd(dir), name.c_str(), &state, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(state.st_mode)) {
      continue;
    }
    std::tm when{};
    localtime_r(&state.st_mtime, &when);
    // tm counts years from 1900 and months from 0: 99 and 11 become 1999 and 12.
    entries.push_back({std::move(name), static_cast<std::int64_t>(state.st_size),
                       when.tm_year + 1900, when.tm_mon + 1, when.tm_mday});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace twk
