// SPDX-License-Identifier: MIT
#pragma once
// Files written whole by safe replacement, and the removal of what a killed writer left.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/file_io.h"

namespace twk {

// A file written whole by safe replacement: a temporary file beside the file it replaces,
// flushed to disk and renamed over the old one by Commit. Destroyed without Commit, it leaves the
// old file as it was and no temporary file behind.
//
// Where the file system allows it the temporary file has no name until it is complete (it is
// given one just before the rename), so a process killed while it writes leaves nothing. Either
// way the writer holds an advisory lock on the temporary file for as long as it lives: a
// temporary file that nobody holds was left by a process that died, and RemoveStaleTemporaries
// removes it. A name that is a symbolic link keeps the link: the link's target is replaced.
class SafeFile {
 public:
  SafeFile(std::string directory, std::string final_name, std::string display_name, int mode,
           const CommitHook* hook = nullptr);

  void Write(std::string_view bytes);
  // Writes the text and a line end (CR LF).
  void WriteLine(std::string_view text);
  // Starts putting what is written so far on the disk, so that Commit has less to wait for.
  void StartWriteBack();
  // Whether Commit puts the directory's entries on the disk, or leaves them to the commit of
  // another file of the same directory that follows at once (one directory sync for both).
  enum class DirectorySync { kNow, kWithNextCommit };
  void Commit(DirectorySync directory = DirectorySync::kNow);
  // The file as one of those that SyncTogether puts on the disk at once, what was written so far:
  // Commit has its rename left then, and the directory sync it asks for.
  DiskSync ToSync();

 private:
  // The name of a temporary file, removed when the object goes unless it was released.
  class TempName {
   public:
    TempName() = default;
    explicit TempName(std::string path) : path_(std::move(path)) {}
    ~TempName() { Remove(); }
    TempName(TempName&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempName& operator=(TempName&& other) noexcept {
      if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, {});
      }
      return *this;
    }
    const std::string& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    // Removes the name now.
    void Remove();
    // Forgets the name, which is gone (renamed over the final one).
    void Release() { path_.clear(); }

   private:
    std::string path_;
  };

  [[noreturn]] void Fail(int error_number);
  void Discard();
  void Adopt(int fd, mode_t mode);
  void OpenNamed(mode_t mode);
  void NameUnnamed();
  void Step(CommitStep step) const;

  std::string directory_;
  std::string final_path_;
  std::string display_name_;
  // Declared before the name, so that a SafeFile destroyed uncommitted removes the name first,
  // while the stream still holds the lock: no other process can take the file for stale.
  UniqueFile file_;
  TempName temp_;  // empty while the temporary file has no name
  const CommitHook* hook_ = nullptr;
  bool synced_ = false;  // on the disk as written, by SyncTogether
};

// A temporary file without a name in the directory, open for reading and writing: it goes with
// the process, however that ends. Where the file system has no unnamed files, one in the
// system's temporary directory. A failure is a RuntimeError for `name`.
UniqueFd CreateUnnamedFile(const std::string& directory, std::string_view name);

// A temporary file of the safe replacements' kind (.twk-XXXXXX) made in the directory and held
// locked, so that a starting program takes it for stale only once its writer is gone: its
// descriptor and its path. A failure is a RuntimeError for `display_name`.
std::pair<UniqueFd, std::string> OpenLockedTemporary(const std::string& directory,
                                                     const std::string& display_name);
// Removes the temporary files of safe replacements in the directory that no living process
// holds.
void RemoveStaleTemporariesIn(const std::string& directory);
// Puts the directory's entries (a rename, a new name) on the disk.
void SyncDirectory(const std::string& directory);
// The directory part of a path.
std::string DirectoryOf(const std::string& path);

}  // namespace twk
