// SPDX-License-Identifier: MIT
#include "formats/message_details.h"

#include <array>
#include <limits>

#include "formats/little_endian.h"
#include "formats/system_records.h"

namespace twk {

namespace {

// Turns a message's details into a fixed record and a run of length-prefixed values, and back. The
// writer adds the values to one file and then the record that points at them to the other, with a
// filler record for a message that has none, so that record numbers match the message index. The
// reader fetches the record by number, follows its offset and length, and gives nothing when the
// two do not agree.
constexpr std::size_t kStatus = 0;
constexpr std::size_t kConference = 2;
constexpr std::size_t kNumber = 4;
constexpr std::size_t kAnswers = 12;
constexpr std::size_t kValuesAt = 20;
constexpr std::size_t kValuesLength = 28;

// The values in the order KEY.006 holds them.
std::array<std::string*, 7> Values(MessageDetails& d) {
  // Encoding and decoding both walk this list, so its order is the file format: a change here
  // makes stored values read into the wrong fields.
  return {&d.message_id, &d.in_reply_to, &d.ftn_msgid, &d.ftn_reply, &d.to, &d.from, &d.subject};
}

}  // namespace

std::string MessageDetailsName(std::string_view key) {
  return std::string(key) + ".005";
}

std::string MessageDetailsTextName(std::string_view key) {
  return std::string(key) + ".006";
}

std::string EncodeDetailValues(const MessageDetails& details) {
  // Values needs an object it can point into for writing, so the constant argument is copied.
  MessageDetails copy = details;
  std::string out;
  for (const std::string* value : Values(copy)) {
    std::string_view kept =
        std::string_view(*value).substr(0, std::numeric_limits<std::uint16_t>::max());
    // The cut above makes the size fit two bytes. "abc" is stored as 3, 0 and its three bytes; an
    // empty value still takes its two length bytes, so an entry has at least 14.
    std::string length(2, '\0');
    PutLittle(length, 0, static_cast<std::uint16_t>(kept.size()));
    out += length;
    out += kept;
  }
  return out;
}

std::string EncodeDetailRecord(const MessageDetails& details, std::int64_t offset,
                               std::uint32_t length) {
  std::string record(kMessageDetailsLength, '\0');
  // A status of 0 would read as no entry.
  record[kStatus] = details.status == '\0' ? ' ' : details.status;
  PutLittle(record, kConference, static_cast<std::uint16_t>(details.conference));
  PutLittle(record, kNumber, details.number);
  PutLittle(record, kAnswers, details.answers);
  PutLittle(record, kValuesAt, offset);
  PutLittle(record, kValuesLength, length);
  return record;
}

std::string NoDetailRecord(std::int64_t offset) {
  // The zero bytes give status 0, which reads as no entry, and length 0, so that DetailValuesEnd
  // answers the offset itself.
  std::string record(kMessageDetailsLength, '\0');
  PutLittle(record, kValuesAt, offset);
  return record;
}

std::int64_t DetailValuesEnd(std::string_view record) {
  return GetLittle<std::int64_t>(record, kValuesAt) +
         GetLittle<std::uint32_t>(record, kValuesLength);
}

std::optional<MessageDetails> DecodeDetails(std::string_view record, std::string_view values) {
  if (record.size() < kMessageDetailsLength || record[kStatus] == '\0') {
    return std::nullopt;
  }
  MessageDetails details;
  details.status = record[kStatus];
  details.conference = GetLittle<std::uint16_t>(record, kConference);
  details.number = GetLittle<std::int64_t>(record, kNumber);
  details.answers = GetLittle<std::int64_t>(record, kAnswers);
  for (std::string* value : Values(details)) {
    // Both the length and the bytes it promises are checked before they are taken; values that end
    // early give no entry rather than a partly filled one. Bytes left after the seventh value are
    // ignored.
    if (values.size() < 2) {
      return std::nullopt;
    }
    std::size_t length = GetLittle<std::uint16_t>(values, 0);
    values.remove_prefix(2);
    if (values.size() < length) {
      return std::nullopt;
    }
    value->assign(values.substr(0, length));
    values.remove_prefix(length);
  }
  return details;
}

MessageDetailsFile::MessageDetailsFile(Dos& dos, std::string_view key)
    : records_(OpenExistingRecords(dos, MessageDetailsName(key), kMessageDetailsLength)),
      values_(OpenExistingRecords(dos, MessageDetailsTextName(key), 1)) {}

std::optional<char> MessageDetailsFile::Status(std::int64_t message_record) const {
  // Needs only the fixed records, so it answers even where the values file is absent, unlike Read.
  if (!records_ || message_record < 1) {
    return std::nullopt;
  }
  std::optional<std::string> record = records_->Get(message_record);
  if (!record || (*record)[kStatus] == '\0') {
    return std::nullopt;
  }
  return (*record)[kStatus];
}

std::optional<MessageDetails> MessageDetailsFile::Read(std::int64_t message_record) const {
  if (!records_ || !values_ || message_record < 1) {
    return std::nullopt;
  }
  std::optional<std::string> record = records_->Get(message_record);
  if (!record) {
    return std::nullopt;
  }
  auto at = GetLittle<std::int64_t>(*record, kValuesAt);
  auto length = GetLittle<std::uint32_t>(*record, kValuesLength);
  if (at < 0 || at > kMaxRecordNumber) {
    return std::nullopt;
  }
  // The first byte is record 1, hence the + 1. DecodeDetails turns away a filler record by its
  // status and a run that is too short by its lengths.
  return DecodeDetails(*record, values_->GetRun(at + 1, length));
}

MessageDetailsWriter::MessageDetailsWriter(RecordFile& records, RecordFile& values,
                                           std::int64_t count)
    : files_(records, values, count, DetailValuesEnd) {
  // Messages stored before without an entry get fillers first, so that the next Add lands on
  // record count + 1.
  while (files_.next_entry() <= count) {
    AddNone();
  }
}

void MessageDetailsWriter::Add(const MessageDetails& details) {
  std::string encoded = EncodeDetailValues(details);
  std::string record =
      EncodeDetailRecord(details, files_.heap_end(), static_cast<std::uint32_t>(encoded.size()));
  files_.AddBytes(encoded);
  files_.AddEntry(record);
}

void MessageDetailsWriter::AddNone() {
  files_.AddEntry(NoDetailRecord(files_.heap_end()));
}

}  // namespace twk
