// SPDX-License-Identifier: MIT
// The configuration files under the reading rules: any bytes as twk.dt1 and twk.dt2 read without
// a crash or a hang, end at most with the runtime's fatal error, and what was read writes back
// into a directory of at most 100 entries that reads again.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/config_files.h"
#include "platform/runtime_error.h"

namespace {

// A fresh directory for one input, removed with its files afterwards.
class InputDirectory {
 public:
  InputDirectory() {
    char pattern[] = "/tmp/twk-config-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::abort();
    }
    path_ = pattern;
  }
  ~InputDirectory() {
    for (const char* name : {"twk.dt1", "twk.dt2"}) {
      std::remove((path_ + "/" + name).c_str());
    }
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

  void Write(const char* name, const std::uint8_t* data, std::size_t size) const {
    std::FILE* file = std::fopen((path_ + "/" + name).c_str(), "wb");
    if (file == nullptr) {
      std::abort();
    }
    if (size > 0) {
      std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
  }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputDirectory directory;
  directory.Write("twk.dt1", data, size);
  directory.Write("twk.dt2", data, size);
  twk::Dos dos(directory.path());
  try {
    twk::UserParameters parameters = twk::ReadUserParameters(dos);
    twk::WriteUserParameters(dos, parameters);
    twk::ReadUserParameters(dos);
  } catch (const twk::RuntimeError&) {
  }
  try {
    std::vector<twk::DirectoryEntry> entries = twk::ReadDialingDirectory(dos);
    for (const twk::DirectoryEntry& entry : entries) {
      if (entry.name.size() > 255 || entry.phone.size() > 255 || entry.baud.size() > 255) {
        std::abort();
      }
    }
    twk::WriteDialingDirectory(dos, entries);
    // Every entry with a name reads back, none more.
    std::size_t named = 0;
    for (const twk::DirectoryEntry& entry : entries) {
      named += twk::ReadsBackEmpty(entry.name) ? 0 : 1;
    }
    if (twk::ReadDialingDirectory(dos).size() != named) {
      std::abort();
    }
  } catch (const twk::RuntimeError&) {
  }
  return 0;
}
