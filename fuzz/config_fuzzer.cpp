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

const std::string& Directory() {
  static const std::string directory = [] {
    char pattern[] = "/tmp/twk-config-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
      std::abort();
    }
    return std::string(made);
  }();
  return directory;
}

void WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen((Directory() + "/" + name).c_str(), "wb");
  if (file == nullptr) {
    std::abort();
  }
  if (size > 0) {
    std::fwrite(data, 1, size, file);
  }
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  twk::Dos dos(Directory());
  WriteFile("twk.dt1", data, size);
  WriteFile("twk.dt2", data, size);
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
    if (twk::ReadDialingDirectory(dos).size() > twk::kMaxDirectoryEntries) {
      std::abort();
    }
  } catch (const twk::RuntimeError&) {
  }
  return 0;
}
