// SPDX-License-Identifier: MIT
#pragma once
// Files kept as another program gave them (the members of a packet that the import takes nothing
// from), in a folder beside the working directory's files: each written into a temporary file
// of the safe replacements' kind (.twk-XXXXXX, held locked while its writer lives), put on the
// disk, and given its own name later, only where no file of the folder has that name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace twk {

// Makes the folder `name` inside `directory` when it is absent; its entry reaches the disk with
// the next sync of `directory`.
// A name that is a symbolic link, or something else than a folder, is a RuntimeError for it
// ("Path not found"), since nothing may be written through it.
void MakeFolder(const std::string& directory, std::string_view name);

class KeptFile {
 public:
  // A new temporary file in `directory`; `display_name` is what its errors name.
  KeptFile(const std::string& directory, std::string display_name);
  // Without Release, the temporary file goes with the object.
  ~KeptFile();
  KeptFile(KeptFile&&) noexcept = default;
  KeptFile& operator=(KeptFile&&) noexcept = default;

  // Appends the bytes ("Disk full" and the like as a RuntimeError).
  void Write(std::string_view bytes);
  // Puts the bytes on the disk, as one of the files SyncTogether puts there at once: a commit
  // step (kSync) for `hook`.
  DiskSync ToSync(const CommitHook* hook);
  // Moves the temporary file into the folder (on the same file system), still held.
  void MoveTo(const std::string& folder);
  // The temporary file's name, without its folder.
  std::string temp_name() const;
  std::int64_t size() const { return size_; }
  // The name is in the hands of another (a note that puts it in place): it stays.
  void Release() { path_.clear(); }

 private:
  UniqueFd fd_;
  std::string path_;
  std::string display_name_;
  std::int64_t size_ = 0;
};

// Gives the file `from` of the folder the name `to`, unless a file of the folder has that name
// (kTaken: nothing changes) or `from` is not there (kGone). The rename is a commit step
// (kRename) for `hook`.
enum class Naming { kNamed, kTaken, kGone };
Naming NameIfFree(const std::string& folder, const std::string& from, const std::string& to,
                  const CommitHook* hook);
// Removes the temporary file `name` of the folder, if it is there.
void RemoveTemporary(const std::string& folder, const std::string& name);

// A file of a folder, as a listing shows it.
struct FolderEntry {
  std::string name;
  std::int64_t size = 0;
  int year = 0, month = 0, day = 0;  // of its last change, local time
};
// The regular files of the folder in byte order of their names, hidden ones (a leading dot: the
// temporary files) left out; none where the folder is absent or cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& folder);

}  // namespace twk
