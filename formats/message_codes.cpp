// SPDX-License-Identifier: MIT
#include "formats/message_codes.h"

#include <algorithm>

#include "formats/ansi_text.h"
#include "formats/little_endian.h"
#include "formats/system_records.h"

namespace twk {

namespace {

// Keeps the coded text of messages as a fixed entry of offset and length in one file and the text
// bytes in another. The writer adds one entry per message, with or without text, so that an
// entry's place is the message's record number. The reader goes from entry to bytes and treats an
// entry that does not fit the texts as no text.
constexpr std::size_t kAt = 0;
constexpr std::size_t kLength = 8;

// Where the texts after an entry's begin.
std::int64_t TextsEndAfter(std::string_view entry) {
  return GetLittle<std::int64_t>(entry, kAt) + GetLittle<std::uint32_t>(entry, kLength);
}

}  // namespace

std::string MessageCodesIndexName(std::string_view key) {
  return std::string(key) + ".ANX";
}

std::string MessageCodesName(std::string_view key) {
  return std::string(key) + ".ANS";
}

MessageCodesFile::MessageCodesFile(Dos& dos, std::string_view key)
    : index_(OpenExistingRecords(dos, MessageCodesIndexName(key), kMessageCodesLength)),
      texts_(OpenExistingRecords(dos, MessageCodesName(key), 1)) {}

std::optional<std::vector<std::string>> MessageCodesFile::Read(std::int64_t message_record) const {
  std::optional<std::string> text = ReadText(message_record);
  if (!text) {
    return std::nullopt;
  }
  std::vector<std::string> lines;
  ForEachLine(*text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::optional<std::string> MessageCodesFile::ReadText(std::int64_t message_record) const {
  if (!index_ || !texts_ || message_record < 1) {
    return std::nullopt;
  }
  std::optional<std::string> entry = index_->Get(message_record);
  if (!entry) {
    return std::nullopt;
  }
  const auto at = GetLittle<std::int64_t>(*entry, kAt);
  const auto length = GetLittle<std::uint32_t>(*entry, kLength);
  // Length 0 marks a message without codes. Taking the length from the limit, rather than adding
  // it to `at`, keeps a damaged offset from overflowing the sum.
  if (length == 0 || length > kMostCodedText || at < 0 || at > kMaxRecordNumber - length) {
    return std::nullopt;
  }
  // Offsets count from 0 but records from 1, hence the + 1.
  std::string text = texts_->GetRun(at + 1, length);
  if (text.size() != length) {
    return std::nullopt;  // the texts end before the entry says
  }
  return text;
}

MessageCodesWriter::MessageCodesWriter(RecordFile& index, RecordFile& texts, std::int64_t count)
    : files_(index, texts, count, TextsEndAfter) {
  while (files_.next_entry() <= count) {
    AddNone();
  }
}

void MessageCodesWriter::Entry(std::int64_t at, std::uint32_t length) {
  std::string entry(kMessageCodesLength, '\0');
  PutLittle(entry, kAt, at);
  PutLittle(entry, kLength, length);
  files_.AddEntry(entry);
}

void MessageCodesWriter::Add(std::span<const std::string> lines) {
  std::size_t length = 0;
  for (const std::string& line : lines) {
    // The 2 is for the CR LF: lines of 2 and 1 characters take 7 bytes.
    length += line.size() + 2;
  }
  if (!HasCodes(lines) || length > kMostCodedText) {
    AddNone();
    return;
  }
  // Taken before the lines are added, so that the entry points at their first byte.
  const std::int64_t at = files_.heap_end();
  for (const std::string& line : lines) {
    files_.AddBytes(line);
    files_.AddBytes("\r\n");
  }
  Entry(at, static_cast<std::uint32_t>(length));
}

void MessageCodesWriter::AddNone() {
  // Even an empty entry carries the end of the texts, because TextsEndAfter finds that end from an
  // entry's offset and length.
  Entry(files_.heap_end(), 0);
}

}  // namespace twk
