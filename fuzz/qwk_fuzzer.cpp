// SPDX-License-Identifier: MIT
// The packet reader on fuzzed packets: the fuzzed bytes become CONTROL.DAT, MESSAGES.DAT,
// HEADERS.DAT and NEWFILES.DAT of a tar archive (so the fuzzer reaches past the archive's own
// checks), or, when the first byte says so, the archive itself. No crash, no hang, and every
// text line fits its record.

#include <archive.h>
#include <archive_entry.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "formats/qwk_packet.h"
#include "platform/headless/scratch_dir.h"
#include "platform/runtime_error.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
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
  const std::string& dir = scratch.path();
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
  std::ofstream(dir + "/FUZZ.QWK", std::ios::binary) << packet;
  twk::Dos dos(dir);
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
  } catch (const twk::PacketError&) {
  } catch (const twk::RuntimeError&) {
  }
  return 0;
}
