// SPDX-License-Identifier: MIT
#include "formats/system_db.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/val.h"

namespace twk {

namespace {

constexpr double kLargestLink = 9.0e15;  // whole numbers stay exact in a double below 2^53

std::string Slice(std::string_view record, std::size_t at, std::size_t width) {
  std::string out(record.substr(std::min(at, record.size()), width));
  out.resize(width, ' ');
  return out;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) {
    text.remove_prefix(1);
  }
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) {
    text.remove_suffix(1);
  }
  return text;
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

std::string Fixed(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

void PutFixed(char* out, std::string_view text, std::size_t width) {
  std::size_t kept = std::min(text.size(), width);
  std::copy_n(text.data(), kept, out);
  std::memset(out + kept, ' ', width - kept);
}

std::string NumericText(std::int64_t value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

void PutLink(char* out, std::int64_t record) {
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
    bits |= std::uint64_t{static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)])}
            << (8 * i);
  }
  double value = std::bit_cast<double>(bits);
  if (!(value >= 1.0)) {  // also NaN
    return 0;
  }
  return static_cast<std::int64_t>(std::floor(std::min(value, kLargestLink)));
}

std::int64_t SystemFile::Counter(int n) const {
  double value = Val(TrimBlanks(Line(n)));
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
  return file;
}

std::string SystemFileBytes(const SystemFile& file) {
  std::string bytes;
  for (const std::string& line : file.lines) {
    bytes += line + "\r\n";
  }
  return bytes;
}

void WriteSystemFile(Dos& dos, std::string_view name, const SystemFile& file) {
  SafeFile out = dos.Replace(name);
  out.Write(SystemFileBytes(file));
  out.Commit();
}

std::string FileRecord::Encode() const {
  std::string record = Fixed(name, 11) + Fixed(size, 7) + Fixed(date, 6) + Fixed(description, 47);
  record.resize(kFileRecordLength, ' ');
  return record;
}

FileRecord FileRecord::Decode(std::string_view record) {
  return {Slice(record, 0, 11), Slice(record, 11, 7), Slice(record, 18, 6), Slice(record, 24, 47)};
}

void PutMessageRecord(char* out, std::string_view number, std::int64_t text_link,
                      std::string_view date, std::string_view subject, std::string_view to,
                      std::string_view from) {
  PutFixed(out, number, 6);
  PutLink(out + 6, text_link);
  PutFixed(out + 14, date, 8);
  PutFixed(out + 22, subject, 23);
  PutFixed(out + 45, to, 20);
  PutFixed(out + 65, from, 20);
  out[85] = ' ';
}

std::string MessageRecord::Encode() const {
  std::string record(kMessageRecordLength, ' ');
  PutMessageRecord(record.data(), number, text_link, date, subject, to, from);
  return record;
}

MessageRecord MessageRecord::Decode(std::string_view record) {
  MessageRecord m;
  m.number = Slice(record, 0, 6);
  m.text_link = DecodeLink(record.substr(std::min<std::size_t>(6, record.size())));
  m.date = Slice(record, 14, 8);
  m.subject = Slice(record, 22, 23);
  m.to = Slice(record, 45, 20);
  m.from = Slice(record, 65, 20);
  return m;
}

void PutTextRecord(char* out, std::string_view text, std::int64_t next) {
  PutFixed(out, text, 80);
  PutLink(out + 80, next);
}

std::string TextRecord::Encode() const {
  std::string record(kTextRecordLength, ' ');
  PutTextRecord(record.data(), text, next);
  return record;
}

TextRecord TextRecord::Decode(std::string_view record) {
  return {Slice(record, 0, 80),
          DecodeLink(record.substr(std::min<std::size_t>(80, record.size())))};
}

std::string YearMonthDay(std::string_view date) {
  auto part = [&](std::size_t at) {
    return std::string(date.substr(std::min(at, date.size()), 2));
  };
  return part(6) + part(0) + part(3);
}

}  // namespace twk
