// SPDX-License-Identifier: MIT
#include "formats/message_codes.h"

#include <algorithm>

#include "formats/ansi_text.h"
#include "formats/little_endian.h"
#include "formats/system_records.h"

namespace twk {

namespace {

constexpr std::size_t kAt = 0;
constexpr std::size_t kLength = 8;
constexpr std::size_t kFlushBytes = 1 << 20;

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
  if (length == 0 || length > kMostCodedText || at < 0 || at > kMaxRecordNumber - length) {
    return std::nullopt;
  }
  std::string text = texts_->GetRun(at + 1, length);
  if (text.size() != length) {
    return std::nullopt;  // the texts end before the entry says
  }
  return text;
}

MessageCodesWriter::MessageCodesWriter(RecordFile& index, RecordFile& texts, std::int64_t count)
    : index_(index), texts_(texts) {
  const std::int64_t valid = std::min(index.Count(), count);
  if (valid > 0) {
    std::string last = index.Get(valid).value_or(std::string(kMessageCodesLength, '\0'));
    texts_end_ = GetLittle<std::int64_t>(last, kAt) + GetLittle<std::uint32_t>(last, kLength);
  }
  next_record_ = first_pending_ = valid + 1;
  pending_texts_at_ = texts_end_;
  while (next_record_ <= count) {
    AddNone();
  }
}

void MessageCodesWriter::Entry(std::int64_t at, std::uint32_t length) {
  std::string entry(kMessageCodesLength, '\0');
  PutLittle(entry, kAt, at);
  PutLittle(entry, kLength, length);
  pending_index_ += entry;
  ++next_record_;
  if (pending_index_.size() + pending_texts_.size() >= kFlushBytes) {
    Flush();
  }
}

void MessageCodesWriter::Add(std::span<const std::string> lines) {
  std::size_t length = 0;
  for (const std::string& line : lines) {
    length += line.size() + 2;
  }
  if (!HasCodes(lines) || length > kMostCodedText) {
    AddNone();
    return;
  }
  const std::int64_t at = texts_end_;
  for (const std::string& line : lines) {
    pending_texts_ += line;
    pending_texts_ += "\r\n";
  }
  texts_end_ += static_cast<std::int64_t>(length);
  Entry(at, static_cast<std::uint32_t>(length));
}

void MessageCodesWriter::AddNone() {
  Entry(texts_end_, 0);
}

void MessageCodesWriter::Flush() {
  if (!pending_index_.empty()) {
    index_.PutRun(first_pending_, pending_index_);
  }
  if (!pending_texts_.empty()) {
    texts_.PutRun(pending_texts_at_ + 1, pending_texts_);
  }
  first_pending_ = next_record_;
  pending_texts_at_ = texts_end_;
  pending_index_.clear();
  pending_texts_.clear();
}

}  // namespace twk
