// SPDX-License-Identifier: MIT
// The configuration files under the reading rules: any bytes as twk.dt1 and twk.dt2 read without
// a crash or a hang, end at most with the runtime's fatal error, and what was read writes back
// into a directory of at most 100 entries that reads again.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/config_files.h"
#include "platform/headless/scratch_dir.h"
#include "platform/runtime_error.h"

namespace {

void Write(const twk::test::ScratchDir& directory, const char* name, const std::uint8_t* data,
           std::size_t size) {
  directory.Write(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  twk::test::ScratchDir directory;
  Write(directory, "twk.dt1", data, size);
  Write(directory, "twk.dt2", data, size);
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
