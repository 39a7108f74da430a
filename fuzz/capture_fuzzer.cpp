// SPDX-License-Identifier: MIT
// The capture readers on any bytes: every line of the input as a file capture line and as a user
// capture line 4, the input as a file capture read as the import reads it and as a message
// capture; the header fields checked against the block joined whole.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/capture.h"
#include "platform/text_field.h"

namespace {

// A field of a header block held whole: the characters after the keyword's first occurrence, or
// from the position of the keyword's length when it is missing.
std::string WholeField(std::string_view block, std::string_view keyword, std::size_t width) {
  std::size_t at = block.find(keyword);
  std::size_t from = at == std::string_view::npos ? keyword.size() : at + 1 + keyword.size();
  return std::string(twk::Mid(block, from, width));
}

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

twk::TextIn Open(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  Check(file != nullptr);
  return twk::TextIn(file, "FUZZ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  {
    twk::TextIn in = Open(data, size);
    twk::HeaderBlock block;
    std::string whole;
    while (auto line = in.NextLine()) {
      twk::FileRecord record = twk::FileRecordOf(*line);
      Check(record.Encode().size() == twk::kFileRecordLength);
      Check(record.name == twk::FileNameOf(*line) && record.name.size() == 11);
      Check(!twk::IsFileLine(*line) || twk::IsCountedLine(*line));
      twk::NewMessageCount(*line);
      block.Append(*line);
      whole += *line;
    }
    twk::MessageHeader h = block.Fields();
    Check(h.number == WholeField(whole, "Number: ", 6));
    Check(h.date == WholeField(whole, "Date: ", 8));
    Check(h.to == WholeField(whole, "To: ", 20));
    Check(h.from == WholeField(whole, "From: ", 20));
    Check(h.subject == WholeField(whole, "Subj: ", 23));
  }
  {
    // The file capture read as the import reads it gives what the whole lines give.
    twk::TextIn whole = Open(data, size);
    twk::FileCapture capture(Open(data, size));
    twk::FileCaptureLine line;
    while (auto text = whole.NextLine()) {
      Check(capture.Next(line));
      Check(line.counted == twk::IsCountedLine(*text) && line.file_line == twk::IsFileLine(*text));
      if (line.file_line) {
        Check(line.Name() == twk::FileNameOf(*text));
        std::string put(twk::kFileRecordLength, '\0');
        capture.PutRecordAt(put.data(), line.offset, line.Name());
        Check(put == twk::FileRecordOf(*text).Encode());
      }
    }
    Check(!capture.Next(line));
  }
  twk::MessageCapture messages(Open(data, size));
  std::size_t seen = 0;
  while (auto header = messages.NextMessage()) {
    Check(header->subject.size() <= 23 && header->to.size() <= 20);
    while (auto text = messages.NextText()) {
      Check(!twk::BeginsHeader(*text));
      seen += text->size();
    }
  }
  Check(seen <= size);
  return 0;
}
