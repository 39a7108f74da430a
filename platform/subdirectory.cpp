// SPDX-License-Identifier: MIT
#include "platform/subdirectory.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/runtime_error.h"

namespace twk {

// Turns a folder name into the path of an existing directory, or throws a RuntimeError. UserFolder
// checks an absolute path itself and hands any other name, an empty one too, to MakeSubdirectory.
std::string MakeSubdirectory(const std::string& directory, std::string_view name) {
  const std::string shown(name);
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    throw RuntimeError(ErrorCause::kBadFileName, shown);
  }
  const std::string path = directory + "/" + shown;
  // EEXIST passes, as the folder may be there already; the check below decides what holds the
  // name.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    throw RuntimeError(CauseOfErrno(errno), shown);
  }
  // lstat does not follow a link, so a link fails S_ISDIR.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw RuntimeError(ErrorCause::kPathNotFound, shown);
  }
  return path;
}

std::string UserFolder(const std::string& directory, std::string_view folder) {
  if (!folder.starts_with('/')) {
    return MakeSubdirectory(directory, folder);
  }
  const std::string path(folder);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw RuntimeError(ErrorCause::kPathNotFound, path);
  }
  return path;
}

}  // namespace twk
