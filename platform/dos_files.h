// SPDX-License-Identifier: MIT
#pragma once
// DOS file services of the emulated PC, confined to one working directory.
//
// Names are resolved as DOS would: case-insensitively, and only inside the working directory. A
// name with a path separator, a NUL, or that is empty, "." or "..", is refused with "Bad file
// name". Every failure is a RuntimeError with the runtime's message for its cause.
//
// One file for each of the jobs below Dos: DOS names and wildcards (dos_names), text files read
// line by line (text_in), safe replacement (safe_file), changes under a lock (locked_file),
// record files (record_file), and the system calls they share (file_io); the directory search
// is Dos's own (dos_search.cpp).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/file_io.h"
#include "platform/find_record.h"
#include "platform/fingerprint.h"
#include "platform/input_file.h"
#include "platform/locked_file.h"
#include "platform/record_file.h"
#include "platform/runtime_error.h"
#include "platform/safe_file.h"
#include "platform/text_in.h"

namespace twk {

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosNoMoreFiles = 18;

// What a name stands for in the working directory. A file that is there but cannot be read (no
// permission, a directory, a FIFO, a device, a dangling link, an I/O error) is never absent.
struct FileState {
  enum Kind { kAbsent, kReadable, kUnreadable };
  Kind kind = kAbsent;
  ErrorCause cause = ErrorCause::kFileNotFound;  // why an unreadable file cannot be read
  bool link = false;                             // the name is a symbolic link
  bool hard_linked = false;  // the file has another name too: a write would reach both

  bool Present() const { return kind != kAbsent; }
};

class Dos {
 public:
  // The working directory; every name is resolved inside it.
  explicit Dos(std::string directory);

  const std::string& directory() const { return directory_; }
  // Called on every open and close, so a backend can catch up with the screen during slow work.
  void SetOnPoll(std::function<void()> on_poll) { on_poll_ = std::move(on_poll); }

  // The name as it stands in the directory (an existing file of another case is the same file),
  // or the name as given when no such file exists. Refuses names that could leave the directory.
  std::string Resolve(std::string_view name) const;
  // Called before every commit step (flush to disk, rename, delete); empty in the programs.
  void SetCommitHook(CommitHook hook) { commit_hook_ = std::move(hook); }
  // The hook, for the commit steps of files kept beside the directory's own.
  const CommitHook* commit_hook() const { return &commit_hook_; }
  // Called before every read of a file's bytes; empty in the programs.
  void SetReadHook(ReadHook hook) { read_hook_ = std::move(hook); }

  // True when the name is a regular file that can be opened for reading.
  bool CanOpen(std::string_view name) const;
  // Whether the name is absent, readable, or there but unreadable and why. A FIFO or a device is
  // never opened.
  FileState Examine(std::string_view name) const;
  // The size and digest of the file's bytes now, or nothing when it is absent; a ReadError when
  // it is there but cannot be read.
  std::optional<Fingerprint> FingerprintOf(std::string_view name) const;
  // Which file the name stands for now (through a symbolic link), or nothing when none.
  std::optional<FileIdentity> IdentityOf(std::string_view name) const;

  TextIn OpenInput(std::string_view name);
  // An input opened once, to be read by its offsets (a packet).
  InputFile OpenFile(std::string_view name);
  SafeFile Replace(std::string_view name, int mode = 0644);
  // The file locked for a change by safe replacement (see LockedFile): never through a link;
  // a missing one created empty when `create`.
  LockedFile Lock(std::string_view name, bool create);
  // For writing the file is created when absent, and a symbolic link is refused, so nothing
  // outside the working directory is written through one; for reading it must exist.
  RecordFile OpenRecords(std::string_view name, std::size_t record_length, bool writable = true);
  // Deletes the name itself (a symbolic link, never its target).
  void Delete(std::string_view name);
  // The same, where a file that is gone already is no error; true when it was there.
  bool DeleteIfPresent(std::string_view name);
  // Removes the temporary files of safe replacements that no living process holds, in the
  // working directory and, for a name that is a symbolic link, beside the link's target.
  void RemoveStaleTemporaries();
  void RemoveStaleTemporariesBeside(std::string_view name);

  // Directory search with DOS wildcards over 8.3 names, written into the record as DOS does;
  // answers 0, or kDosFileNotFound / kDosPathNotFound / kDosNoMoreFiles.
  int FindFirst(std::string_view pattern, int attributes, FindRecordBytes& record);
  int FindNext(FindRecordBytes& record);
  // The names a search for the pattern finds, in its order (a search of its own: it starts anew).
  std::vector<std::string> SearchNames(std::string_view pattern);
  // The names matching the pattern that the search for files passes over although they are
  // there: a directory, a FIFO, a device, a socket, a dangling link. Upper-case, in name order.
  std::vector<std::string> FindNonFiles(std::string_view pattern) const;
  // The names of the directory that `wanted` takes, as they stand (any length, any case, any
  // bytes), in byte order: the regular files (through a symbolic link), or with `files` false
  // the rest (a directory, a FIFO, a device, a socket, a dangling link).
  std::vector<std::string> ListNames(bool (*wanted)(std::string_view), bool files = true) const;

 private:
  struct Entry {
    std::string name;  // upper-case 8.3 form
    std::uint8_t attribute;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
  };
  std::string PathOf(std::string_view name) const;
  void Poll() const;
  const std::function<void()>* PollHook() const { return &on_poll_; }
  void Step(CommitStep step, std::string_view name) const;

  std::string directory_;
  std::function<void()> on_poll_;
  CommitHook commit_hook_;
  ReadHook read_hook_;
  std::uint32_t search_id_ = 0;
  std::vector<Entry> found_;
};

}  // namespace twk
