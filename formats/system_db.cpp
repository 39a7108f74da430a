// SPDX-License-Identifier: MIT
#include "formats/system_db.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/text_field.h"
#include "platform/val.h"

namespace twk {

namespace {

// Turns the lines and fixed-width records of a system's database into structs and back. Decoding
// cuts each text field out by its RecordField and keeps the padding, so decoded fields have their
// full width. Message and text records are written by PutMessageRecord and PutTextRecord straight
// into a caller's buffer, which the Encode methods wrap for a string of their own. Links and the
// system file's counters are both held to one largest value before they become integers. A system
// file is replaced through a SafeFile, which WriteSystemFile commits at once and
// SystemFileReplacement leaves to its caller.
constexpr double kLargestLink = 9.0e15;  // whole numbers stay exact in a double below 2^53

// A text field of a record, padded with blanks where the record is short.
std::string Slice(std::string_view record, const RecordField& field) {
  std::string out(field.In(record));
  out.resize(field.width, ' ');
  return out;
}

std::string Put(std::string_view text, const RecordField& field) {
  return Fixed(text, field.width);
}

}  // namespace

std::string SystemFileName(std::string_view key) {
  return std::string(key) + ".001";
}
std::string FileIndexName(std::string_view key) {
  return std::string(key) + ".002";
}
std::string MessageIndexName(std::string_view key) {
  return std::string(key) + ".003";
}
std::string MessageTextName(std::string_view key) {
  return std::string(key) + ".004";
}

std::string NumericText(std::int64_t value) {
  // The sign takes the place of the leading blank: 42 gives a blank, 42 and a blank, while -7
  // gives -7 and a blank.
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

void PutLink(char* out, std::int64_t record) {
  // Shifting the bits out lowest byte first gives the same stored order on a machine of either
  // byte order. Record 1 is the double 0x3FF0000000000000, stored as six zero bytes, then F0, then
  // 3F.
  auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(record));
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  }
}

std::string EncodeLink(std::int64_t record) {
  std::string out(8, '\0');
  PutLink(out.data(), record);
  return out;
}

std::int64_t DecodeLink(std::string_view bytes) {
  if (bytes.size() < 8) {
    return 0;
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended where char
    // is signed.
    bits |= std::uint64_t{static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)])}
            << (8 * i);
  }
  double value = std::bit_cast<double>(bits);
  // Comparisons with NaN are false, so the negated test catches it where value < 1.0 would let it
  // through to the integer cast.
  if (!(value >= 1.0)) {  // also NaN
    return 0;
  }
  // The limit comes before the cast because casting a double too large for the integer type is
  // undefined; infinity becomes kLargestLink. A fraction is dropped, 3.7 giving 3.
  return static_cast<std::int64_t>(std::floor(std::min(value, kLargestLink)));
}

// Line indexes the array unchecked, so n must be 1 to 13. A value between 0 and 1 passes the test
// below, but the cast truncates it to 0.
std::int64_t SystemFile::Counter(int n) const {
  double value = Val(TrimmedView(Line(n)));
  if (!(value > 0)) {
    return 0;
  }
  return static_cast<std::int64_t>(std::min(value, kLargestLink));
}

SystemFile ReadSystemFile(Dos& dos, std::string_view name) {
  TextIn in = dos.OpenInput(name);
  SystemFile file;
  for (std::string& line : file.lines) {
    auto next = in.NextLine();
    if (!next) {
      break;
    }
    line = std::move(*next);
  }
  // The two lines after the thirteen are told apart by position alone, so the caller's must be
  // read first, even when it is empty.
  if (auto caller = in.NextLine()) {
    file.caller = std::move(*caller);
  }
  if (auto bbs_id = in.NextLine()) {
    file.bbs_id = std::move(*bbs_id);
  }
  return file;
}

std::string SystemFileBytes(const SystemFile& file) {
  std::string bytes;
  for (const std::string& line : file.lines) {
    bytes += line + "\r\n";
  }
  // With a BBS ID but no caller, an empty line still holds the caller's place; without it
  // ReadSystemFile would take the ID for the caller.
  if (!file.caller.empty() || !file.bbs_id.empty()) {
    bytes += file.caller + "\r\n";
  }
  if (!file.bbs_id.empty()) {
    bytes += file.bbs_id + "\r\n";
  }
  return bytes;
}

void WriteSystemFile(Dos& dos, std::string_view name, const SystemFile& file) {
  SystemFileReplacement(dos, name, file).Commit();
}

SafeFile SystemFileReplacement(Dos& dos, std::string_view name, const SystemFile& file) {
  SafeFile out = dos.Replace(name);
  out.Write(SystemFileBytes(file));
  return out;
}

std::string FileRecord::Encode() const {
  using namespace file_record;
  // No offsets are used here, so the pieces must be joined in field order, each at its field's
  // width: 11 + 7 + 6 + 47 = 71 bytes, and the resize blanks the other 57.
  std::string record =
      Put(name, kName) + Put(size, kSize) + Put(date, kDate) + Put(description, kDescription);
  record.resize(kFileRecordLength, ' ');
  return record;
}

FileRecord FileRecord::Decode(std::string_view record) {
  using namespace file_record;
  return {Slice(record, kName), Slice(record, kSize), Slice(record, kDate),
          Slice(record, kDescription)};
}

void PutMessageRecord(char* out, std::string_view number, std::int64_t text_link,
                      std::string_view date, std::string_view subject, std::string_view to,
                      std::string_view from) {
  using namespace message_record;
  for (const auto& [text, field] :
       {std::pair{number, kNumber}, std::pair{date, kDate}, std::pair{subject, kSubject},
        std::pair{to, kTo}, std::pair{from, kFrom}}) {
    PutFixed(out + field.at, text, field.width);
  }
  PutLink(out + kTextLink.at, text_link);
  // The fields end after 85 bytes of the 86, so this blanks the last one; `out` may hold anything
  // before the call.
  std::fill(out + kFrom.end(), out + kMessageRecordLength, ' ');
}

std::string MessageRecord::Encode() const {
  std::string record(kMessageRecordLength, ' ');
  PutMessageRecord(record.data(), number, text_link, date, subject, to, from);
  return record;
}

MessageRecord MessageRecord::Decode(std::string_view record) {
  using namespace message_record;
  MessageRecord m;
  m.number = Slice(record, kNumber);
  m.text_link = DecodeLink(kTextLink.In(record));
  m.date = Slice(record, kDate);
  m.subject = Slice(record, kSubject);
  m.to = Slice(record, kTo);
  m.from = Slice(record, kFrom);
  return m;
}

void PutTextRecord(char* out, std::string_view text, std::int64_t next) {
  PutFixed(out + text_record::kText.at, text, text_record::kText.width);
  PutLink(out + text_record::kNext.at, next);
}

std::string TextRecord::Encode() const {
  std::string record(kTextRecordLength, ' ');
  PutTextRecord(record.data(), text, next);
  return record;
}

TextRecord TextRecord::Decode(std::string_view record) {
  return {Slice(record, text_record::kText), DecodeLink(text_record::kNext.In(record))};
}

std::string YearMonthDay(std::string_view date) {
  auto part = [&](std::size_t at) {
    // substr throws for a start past the end, so the start is held to the size. A short date such
    // as 12-20 gives an empty year and the result 1220.
    return std::string(date.substr(std::min(at, date.size()), 2));
  };
  return part(6) + part(0) + part(3);
}

std::optional<DateDigits> DigitsOfDate(std::string_view date) {
  auto two = [&](std::size_t at) -> int {
    bool digits = date[at] >= '0' && date[at] <= '9' && date[at + 1] >= '0' && date[at + 1] <= '9';
    return digits ? (date[at] - '0') * 10 + (date[at + 1] - '0') : -1;
  };
  // `two` reads up to index 7 unchecked, so the length must be tested before it is called. The
  // separators are not looked at, nor the ranges of month and day.
  if (date.size() != 8) {
    return std::nullopt;
  }
  DateDigits digits{two(0), two(3), two(6)};
  if (digits.month < 0 || digits.day < 0 || digits.year < 0) {
    return std::nullopt;
  }
  return digits;
}

}  // namespace twk
