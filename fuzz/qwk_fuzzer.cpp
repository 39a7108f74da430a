// SPDX-License-Identifier: MIT
// The packet reader and the packet import on fuzzed packets: the fuzzed bytes become
// CONTROL.DAT, MESSAGES.DAT, HEADERS.DAT and NEWFILES.DAT of a tar archive (so the fuzzer
// reaches past the archive's own checks), or, when the first byte says so, the archive itself.
// No crash, no hang, every text line fits its record, the new files are read as a listing, the
// check that keeps no member comes to what the reader comes to, and the import either consumes
// the packet into a board whose counters cover its files or leaves it as it was, with a note, and
// nothing else behind.

#include <archive.h>
#include <archive_entry.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/capture.h"
#include "formats/qwk_packet.h"
#include "formats/system_db.h"
#include "import/import.h"
#include "platform/headless/scratch_dir.h"
#include "platform/runtime_error.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The message count, or the cause and detail of the packet's error.
template <typename Read>
std::string VerdictOf(Read read) {
  try {
    return std::to_string(read());
  } catch (const twk::PacketError& e) {
    return std::string(e.what()) + ": " + e.detail();
  } catch (const twk::RuntimeError& e) {
    return std::string("error: ") + e.what();
  }
}

std::string Tar(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out(1 << 22, '\0');
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_ustar(a);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& [name, data] : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(a, entry);
    archive_write_data(a, data.data(), data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const twk::test::ScratchDir scratch;
  static const std::string dir = scratch.PathOf("work");
  FuzzedDataProvider in(data, size);
  std::string packet;
  if (in.ConsumeIntegral<std::uint8_t>() < 32) {
    packet = in.ConsumeRemainingBytesAsString();
  } else {
    std::string control = in.ConsumeRandomLengthString(1024);
    std::string headers = in.ConsumeRandomLengthString(2048);
    std::string files = in.ConsumeRandomLengthString(1024);
    std::string messages = in.ConsumeRemainingBytesAsString();
    packet = Tar({{"CONTROL.DAT", control},
                  {"messages.dat", messages},
                  {"Headers.Dat", headers},
                  {"NEWFILES.DAT", files}});
  }
  namespace fs = std::filesystem;
  fs::remove_all(dir);
  fs::create_directory(dir);
  std::ofstream(dir + "/FUZZ.QWK", std::ios::binary) << packet;
  twk::Dos dos(dir);
  Check(VerdictOf([&] { return twk::QwkPacket::Check(dos.OpenFile("FUZZ.QWK")); }) ==
        VerdictOf([&] { return twk::QwkPacket(dos, "FUZZ.QWK").Verify(); }));
  try {
    twk::QwkPacket qwk(dos, "FUZZ.QWK");
    std::int64_t count = qwk.Verify();
    twk::PacketMessages messages = qwk.Messages();
    std::int64_t read = 0;
    while (messages.NextMessage()) {
      ++read;
      while (auto line = messages.NextText()) {
        Check(line->size() <= twk::kTextWidth);
      }
    }
    Check(read == count);
    if (qwk.HasNewFiles()) {
      twk::FileCapture listing(qwk.NewFiles());
      twk::FileCaptureLine line;
      while (listing.Next(line)) {
      }
    }
  } catch (const twk::PacketError&) {
  } catch (const twk::RuntimeError&) {
  }

  twk::RecordedProgress progress;
  twk::ImportInputs(dos, progress, {}, twk::FindPackets(dos));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  bool consumed = !fs::exists(dir + "/FUZZ.QWK");
  Check(consumed == progress.notes.empty());
  for (const std::string& name : names) {
    Check(name.rfind(".twk-", 0) != 0);  // no temporary file left
    if (!consumed) {
      Check(name == "FUZZ.QWK");  // nothing of a packet left in place is stored
    } else if (name.size() > 4 && name.substr(name.size() - 4) == ".001") {
      twk::SystemFile system = twk::ReadSystemFile(dos, name);
      std::string key = name.substr(0, name.size() - 4);
      auto records = [&](std::string_view extension, std::size_t length) {
        std::error_code error;
        auto size = fs::file_size(dir + "/" + key + std::string(extension), error);
        return error ? std::int64_t{0} : static_cast<std::int64_t>(size / length);
      };
      Check(records(".003", twk::kMessageRecordLength) == system.MessageCount());
      Check(records(".004", twk::kTextRecordLength) == system.TextLineCount());
      Check(system.NextFileRecord() == 0 ||
            records(".002", twk::kFileRecordLength) == system.NextFileRecord() - 1);
    }
  }
  return 0;
}
