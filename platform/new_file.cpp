// SPDX-License-Identifier: MIT
#include "platform/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_io.h"
#include "platform/runtime_error.h"

namespace twk {

namespace {

// Makes the folder and the folders above it that are missing.
void MakeFolders(const std::string& folder) {
  // The search starts at 1 to pass over a leading slash. For "/a/b" the parts are "/a" and then,
  // with at being npos, the whole "/a/b", which ends the loop.
  for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    std::string part = folder.substr(0, at);
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      throw RuntimeError(CauseOfErrno(errno), part);
    }
    if (at == std::string::npos) {
      return;
    }
  }
}

}  // namespace

std::string WriteNewFile(const std::string& folder, std::string_view stem,
                         std::string_view extension, std::string_view bytes) {
  MakeFolders(folder);
  for (int n = 1;; ++n) {
    std::string name =
        std::string(stem) + (n == 1 ? "" : "-" + std::to_string(n)) + std::string(extension);
    std::string path = folder + "/" + name;
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
      // Only a taken name leads to the next number; another error, such as a folder without write
      // permission, would come back for each number and the loop would not end.
      if (errno == EEXIST) {
        continue;
      }
      throw RuntimeError(CauseOfErrno(errno), path);
    }
    if (!WriteFully(fd.get(), bytes.data(), bytes.size(), 0) || fsync(fd.get()) != 0) {
      // Kept before unlink, which may set errno itself and hide why the write failed.
      int error_number = errno;
      unlink(path.c_str());
      throw RuntimeError(CauseOfErrno(error_number), path);
    }
    return name;
  }
}

}  // namespace twk
