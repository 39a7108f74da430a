// SPDX-License-Identifier: MIT
// The browsing side's readers of a system's message files on fuzzed index and text files: the
// search finds exactly the messages whose fields or followed text lines hold the text, and the
// conferences name only conferences the list holds, without a crash or a hang on any chain.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "formats/conferences.h"
#include "formats/text_search.h"
#include "platform/headless/scratch_dir.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static twk::test::ScratchDir dir;
  FuzzedDataProvider in(data, size);
  std::string text = in.ConsumeRandomLengthString(12);
  if (text.empty()) {
    text = "a";
  }
  const auto total = in.ConsumeIntegralInRange<std::int64_t>(0, 64);
  Write(dir.PathOf("KEY.003"), in.ConsumeRandomLengthString(64 * twk::kMessageRecordLength));
  Write(dir.PathOf("KEY.004"), in.ConsumeRemainingBytesAsString());

  twk::Dos dos(dir.path());
  const twk::SystemRecords records(dos, "KEY");
  const twk::TextFinder finder(text);
  const std::vector<bool> holding = twk::MessagesHolding(records, finder, total);
  const twk::MessageIndex index = records.OpenMessageIndex();
  Check(static_cast<std::int64_t>(holding.size()) == std::min(total, index.Count()) + 1);
  for (std::size_t n = 1; n < holding.size(); ++n) {
    twk::MessageRecord m = index.Get(static_cast<std::int64_t>(n));
    bool holds = finder.In(m.number) || finder.In(m.date) || finder.In(m.subject) ||
                 finder.In(m.to) || finder.In(m.from);
    for (const std::string& line : records.MessageText(m.text_link)) {
      holds = holds || finder.In(line);
    }
    Check(holding[n] == holds);
  }

  const twk::MessageConferences conferences = twk::ReadConferences(records, total);
  Check(conferences.of_record.size() == holding.size());
  for (std::size_t k = 1; k < conferences.conferences.size(); ++k) {
    Check(conferences.conferences[k - 1].number < conferences.conferences[k].number);
  }
  for (std::int32_t conference : conferences.of_record) {
    Check(
        conference == twk::kNoConference ||
        (conference >= 0 && static_cast<std::size_t>(conference) < conferences.conferences.size()));
  }
  return 0;
}
