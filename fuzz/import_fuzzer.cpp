// SPDX-License-Identifier: MIT
// The capture import on fuzzed captures and database files in a scratch directory: no crash, no
// hang, nothing written outside the directory, and a database that keeps its rules: the file index
// in name order without duplicates and covered by its counter, every text link naming a record.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/system_db.h"
#include "import/import.h"
#include "platform/headless/scratch_dir.h"
#include "platform/runtime_error.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// A parent directory that holds nothing but the working directory of the import.
struct Dirs {
  twk::test::ScratchDir scratch;
  std::string parent = scratch.path();
  std::string work = scratch.PathOf("work");
};

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Dirs dirs;
  fs::remove_all(dirs.work);
  fs::create_directory(dirs.work);
  FuzzedDataProvider in(data, size);
  static const char* const kKeys[] = {"KEY", "key", "A-1", "Z"};
  std::string key = kKeys[in.ConsumeIntegralInRange<int>(0, 3)];
  bool fresh = in.ConsumeBool();
  int files = in.ConsumeIntegralInRange<int>(0, 6);
  static const char* const kExtensions[] = {".USR", ".FLS", ".MSG", ".001", ".002", ".003", ".004"};
  std::string user = in.ConsumeRandomLengthString(2048);
  Write(dirs.work + "/" + key + ".USR", user);
  for (int i = 1; i <= files; ++i) {
    if (fresh && i >= 3) {
      break;  // no database yet: its rules can be checked whole afterwards
    }
    Write(dirs.work + "/" + key + kExtensions[i], in.ConsumeRandomLengthString(8192));
  }
  if (in.ConsumeBool()) {
    Write(dirs.work + "/OTHER.USR", in.ConsumeRandomLengthString(1024));
  }

  twk::Dos dos(dirs.work);
  twk::RecordedProgress progress;
  bool done = false;
  try {
    twk::ImportInputs(dos, progress, twk::FindUserCaptures(dos), {});
    done = true;
  } catch (const twk::RuntimeError&) {
  }
  for (const auto& entry : fs::directory_iterator(dirs.parent)) {
    Check(entry.path() == dirs.work);
  }
  for (const auto& entry : fs::directory_iterator(dirs.work)) {
    Check(entry.path().filename().string().rfind(".twk-", 0) != 0);  // no temporary file left
  }
  std::string upper = key;
  for (char& c : upper) {
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  std::string base = dirs.work + "/" + (fs::exists(dirs.work + "/" + key + ".001") ? key : upper);
  if (!done || !fresh || !fs::exists(base + ".001")) {
    return 0;
  }
  twk::SystemFile system = twk::ReadSystemFile(dos, upper + ".001");
  std::string index = fs::exists(base + ".002") ? Read(base + ".002") : "";
  Check(index.size() % twk::kFileRecordLength == 0);
  std::size_t records = index.size() / twk::kFileRecordLength;
  auto expected_next = static_cast<std::int64_t>(fs::exists(base + ".002") ? records + 1 : 0);
  Check(system.NextFileRecord() == expected_next);
  for (std::size_t i = 1; i < records; ++i) {
    const std::size_t kName = twk::file_record::kName.width;
    const std::size_t kLength = twk::kFileRecordLength;
    Check(index.compare((i - 1) * kLength, kName, index, i * kLength, kName) < 0);
  }
  std::string messages = fs::exists(base + ".003") ? Read(base + ".003") : "";
  std::string texts = fs::exists(base + ".004") ? Read(base + ".004") : "";
  const std::size_t kMessage = twk::kMessageRecordLength;
  Check(static_cast<std::int64_t>(messages.size() / kMessage) == system.MessageCount());
  Check(static_cast<std::int64_t>(texts.size() / twk::kTextRecordLength) == system.TextLineCount());
  for (std::size_t m = 0; m < messages.size() / kMessage; ++m) {
    std::int64_t link =
        twk::MessageRecord::Decode(messages.substr(m * kMessage, kMessage)).text_link;
    Check(link >= 1 && link <= system.TextLineCount());
  }
  return 0;
}
