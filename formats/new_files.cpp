// SPDX-License-Identifier: MIT
#include "formats/new_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/text_field.h"

namespace twk {

namespace {

// Of a line, what the columns of a file's fields can use: the rest of a longer line is its
// description's, which the record cuts anyway.
constexpr std::size_t kLineKept = 1024;
// The columns of an 8.3 name, its extension right-aligned.
constexpr std::size_t kNameColumns = 12;
constexpr std::size_t kSizeWidth = file_record::kSize.width;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view NextWord(std::string_view& rest) {
  while (!rest.empty() && IsBlank(rest.front())) {
    rest.remove_prefix(1);
  }
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) {
    ++end;
  }
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// A size: digits, perhaps with a fraction and K, M or G, perhaps with a flag + or - before or
// after it. Its value in bytes.
std::optional<double> SizeOf(std::string_view word) {
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
    word.remove_prefix(1);
  }
  if (!word.empty() && (word.back() == '+' || word.back() == '-')) {
    word.remove_suffix(1);
  }
  int shift = 0;  // of the unit, 1024 to its power
  if (!word.empty()) {
    switch (UpperAscii(word.back())) {
      case 'K':
        shift = 10;
        break;
      case 'M':
        shift = 20;
        break;
      case 'G':
        shift = 30;
        break;
      default:
        break;
    }
    if (shift > 0) {
      word.remove_suffix(1);
    }
  }
  std::size_t dot = word.find('.');
  std::string_view whole = word.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : word.substr(dot + 1);
  auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  };
  if (whole.empty() || whole.size() > 12 || !digits(whole) || !digits(fraction) ||
      (shift == 0 && !fraction.empty())) {
    return std::nullopt;
  }
  // The decimal digits as a whole number, then scaled: exact but for one rounding.
  fraction = fraction.substr(0, 6);
  long double scaled = 0;
  for (char c : whole) {
    scaled = scaled * 10 + (c - '0');
  }
  long double power = 1;
  for (char c : fraction) {
    scaled = scaled * 10 + (c - '0');
    power *= 10;
  }
  return static_cast<double>(std::round(std::ldexp(scaled, shift) / power));
}

// The name a file line begins with, and `rest` after it: the 8.3 name of columns 1-12 with its
// base left-aligned and its dot and extension right-aligned ("UNP       .C"), a name that fills
// the columns or stands in them alone ("allfiles.txt", "TIDES.TXT   "), or a longer name that
// runs on past them to its first blank, any bytes in it. A flag right after a name ("NAME+")
// is the size's and stays in `rest`.
std::optional<std::string> NameOf(std::string_view& rest) {
  if (rest.empty() || IsBlank(rest.front()) || rest.front() == '|') {
    return std::nullopt;  // a continuation line, or none
  }
  if (rest.size() >= kNameColumns &&
      (rest.size() == kNameColumns || IsBlank(rest[kNameColumns]) || rest[kNameColumns] == '+')) {
    std::string_view columns = rest.substr(0, kNameColumns);
    std::size_t dot = columns.rfind('.');
    std::string_view base = TrimmedView(columns.substr(0, dot));
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : TrimmedView(columns.substr(dot));
    if (!base.empty() && base.find_first_of(" \t") == std::string_view::npos &&
        extension.find_first_of(" \t") == std::string_view::npos) {
      rest.remove_prefix(kNameColumns);
      return std::string(base) + std::string(extension);
    }
  }
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) {
    ++end;
  }
  std::string_view word = rest.substr(0, end);
  std::string_view after = rest.substr(end);
  const bool size_follows = SizeOf(NextWord(after)).has_value();
  std::size_t name_end = end;
  if (size_follows && word.size() > 1 && word.back() == '+') {
    name_end = end - 1;  // "NAME+ 12.8K": the flag
  } else if (!size_follows) {
    // "NAME.ZIP+1861571": a size with its flag that runs into the name.
    for (std::size_t plus = word.rfind('+'); plus != std::string_view::npos && plus > 0;
         plus = word.rfind('+', plus - 1)) {
      if (SizeOf(word.substr(plus + 1)).has_value()) {
        name_end = plus;
        break;
      }
    }
  }
  rest.remove_prefix(name_end);
  return std::string(word.substr(0, name_end));
}

// True when the name fits the record's name field as it is: a base of 1 to 8 bytes, perhaps a
// dot and an extension of 1 to 3, no blank.
bool FitsNameField(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
         (dot == std::string_view::npos || !extension.empty()) &&
         extension.find('.') == std::string_view::npos;
}

// mm/dd/yy or mm-dd-yy as the record's yymmdd, into `out`; false for anything else.
bool DateOf(std::string_view word, std::array<char, 6>& out) {
  if (word.size() != 8 || (word[2] != '/' && word[2] != '-') || word[5] != word[2]) {
    return false;
  }
  for (std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (std::isdigit(static_cast<unsigned char>(word[i])) == 0) {
      return false;
    }
  }
  out = {word[6], word[7], word[0], word[1], word[3], word[4]};
  return true;
}

// The size field at `out` (7 bytes): the bytes, right-aligned; a size too large for the field in
// the largest unit that fits.
void PutSizeField(char* out, double bytes) {
  const char units[] = {'\0', 'K', 'M', 'G', 'T'};
  for (int power = 0; power < 5; ++power) {
    auto value = static_cast<unsigned long long>(std::round(std::ldexp(bytes, -10 * power)));
    char text[24];
    char* end = text + sizeof text;
    char* at = end;
    if (units[power] != '\0') {
      *--at = units[power];
    }
    do {
      *--at = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    auto length = static_cast<std::size_t>(end - at);
    if (length <= kSizeWidth) {
      std::memset(out, ' ', kSizeWidth - length);
      std::memcpy(out + kSizeWidth - length, at, length);
      return;
    }
  }
  std::memset(out, '9', kSizeWidth);
}

// What a file line holds: the whole name, the size in bytes, the date (yymmdd) and the
// description, a view into the line.
struct ParsedLine {
  std::string name;
  double bytes = 0;
  std::array<char, 6> date{};
  std::string_view description;
};

std::optional<ParsedLine> ParseLine(std::string_view line, std::string_view packet_yymmdd) {
  if (!line.empty() && line.front() == '(' && AreaOfHeading(line)) {
    return std::nullopt;
  }
  std::string_view rest = line;
  std::optional<std::string> name = NameOf(rest);
  if (!name) {
    return std::nullopt;
  }
  if (!rest.empty() && rest.front() == '+') {
    rest.remove_prefix(1);  // the flag before the size
  }
  std::optional<double> size = SizeOf(NextWord(rest));
  if (!size) {
    return std::nullopt;
  }
  ParsedLine parsed;
  parsed.name = std::move(*name);
  parsed.bytes = *size;
  std::string_view after_size = rest;
  if (!DateOf(NextWord(rest), parsed.date)) {
    rest = after_size;
    parsed.date.fill(' ');
    std::copy_n(packet_yymmdd.begin(), std::min(packet_yymmdd.size(), parsed.date.size()),
                parsed.date.begin());
  }
  parsed.description = TrimmedView(rest);
  return parsed;
}

// Writes the record of a parsed line at `out` (kFileRecordLength bytes): an 8.3 name as it is,
// any other cut as a capture's names are, the description then beginning with the whole name.
void PutRecord(const ParsedLine& parsed, char* out) {
  using namespace file_record;
  std::string_view name = parsed.name;
  if (FitsNameField(name)) {
    std::size_t dot = name.find('.');
    PutFixed(out + kName.at, name.substr(0, dot), 8);
    PutFixed(out + kName.at + 8, dot == std::string_view::npos ? "" : name.substr(dot + 1), 3);
    PutFixed(out + kDescription.at, parsed.description, kDescription.width);
  } else {
    std::string field = FileNameOf(name);
    std::memcpy(out + kName.at, field.data(), kName.width);
    std::string described = parsed.name;
    if (!parsed.description.empty()) {
      described += " ";
      described += parsed.description;
    }
    PutFixed(out + kDescription.at, described, kDescription.width);
  }
  PutSizeField(out + kSize.at, parsed.bytes);
  std::memcpy(out + kDate.at, parsed.date.data(), kDate.width);
  std::memset(out + kDataLength, ' ', kFileRecordLength - kDataLength);
}

}  // namespace

std::optional<NewFileLine> NewFileLineOf(std::string_view line, std::string_view packet_date) {
  std::optional<ParsedLine> parsed = ParseLine(line, YearMonthDay(packet_date));
  if (!parsed) {
    return std::nullopt;
  }
  std::string record(kFileRecordLength, ' ');
  PutRecord(*parsed, record.data());
  return NewFileLine{FileRecord::Decode(record), std::move(parsed->name)};
}

std::optional<FileRecord> NewFileOf(std::string_view line, std::string_view packet_date) {
  std::optional<NewFileLine> file = NewFileLineOf(line, packet_date);
  if (!file) {
    return std::nullopt;
  }
  return std::move(file->record);
}

NewFilesList::NewFilesList(TextIn in, std::string_view packet_date)
    : in_(std::move(in)), packet_yymmdd_(YearMonthDay(packet_date)) {}

bool NewFilesList::Next(FileCaptureLine& line) {
  TextIn::Piece piece;
  if (!in_.NextPiece(piece)) {
    return false;
  }
  line.offset = piece.offset;
  std::string_view start = piece.text.substr(0, kLineKept);
  std::string kept;  // of a line in pieces: its start, before the pieces after it
  if (!piece.last) {
    kept = start;
    start = kept;
    while (!piece.last && in_.NextPiece(piece)) {
    }
  }
  std::optional<ParsedLine> file = ParseLine(start, packet_yymmdd_);
  line.counted = line.file_line = file.has_value();
  line.area = 0;
  line.whole_name.clear();
  if (!file) {
    if (std::optional<FileArea> area = AreaOfHeading(start)) {
      TakeArea(std::move(*area));
    }
    return true;
  }
  PutRecord(*file, line.record.data());
  std::memcpy(line.name.data(), line.record.data(), line.name.size());
  line.area = area_;
  if (!SaysName(line.Name(), file->name)) {
    line.whole_name = std::move(file->name);
  }
  return true;
}

void NewFilesList::TakeArea(FileArea area) {
  auto [found, added] = area_numbers_.try_emplace(area.heading, 0);
  if (added) {
    if (areas_.size() == kMaxAreas) {
      area_numbers_.erase(found);
      area_ = 0;  // a listing of more areas than that keeps the files of the rest without area
      return;
    }
    areas_.push_back(std::move(area));
    found->second = static_cast<std::uint32_t>(areas_.size());
  }
  area_ = found->second;
}

}  // namespace twk
