// SPDX-License-Identifier: MIT
#include "formats/new_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// Of a line, what the columns of a file's fields can use: the rest of a longer line is its
// description's, which the record cuts anyway.
constexpr std::size_t kLineKept = 256;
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

// The name of columns 1-12: "NAME    .EXT" padded, "NAME.EXT", or a name without extension;
// the base and the extension, and what follows the name.
struct Name {
  std::string base;
  std::string extension;
};

std::optional<Name> NameOf(std::string_view& rest) {
  if (rest.empty() || IsBlank(rest.front()) || rest.front() == '|') {
    return std::nullopt;  // a continuation line, or none
  }
  std::string_view word;
  if (rest.size() >= 12 && rest[8] == '.' && rest[9] != ' ' &&
      rest.substr(0, 8).find_first_of(" \t") != std::string_view::npos) {
    // Padded: the base in columns 1-8 with blanks after it, the extension in 10-12.
    std::string_view base = TrimmedView(rest.substr(0, 8));
    std::string_view extension = TrimmedView(rest.substr(9, 3));
    if (base.find(' ') != std::string_view::npos) {
      return std::nullopt;
    }
    word = rest.substr(0, 12);
    rest.remove_prefix(12);
    std::string joined = std::string(base) + "." + std::string(extension);
    if (!IsDosName(joined)) {
      return std::nullopt;
    }
    return Name{std::string(base), std::string(extension)};
  }
  // A size may stand right after the name, with its flag: "NAME.EXT+1234".
  std::size_t end = 0;
  while (end < rest.size() && end < 13 && !IsBlank(rest[end]) && rest[end] != '+') {
    ++end;
  }
  word = rest.substr(0, end);
  if (word.empty() || word.size() > 12 || !IsDosName(word)) {
    return std::nullopt;
  }
  rest.remove_prefix(end);
  std::size_t dot = word.find('.');
  return Name{std::string(word.substr(0, dot)),
              dot == std::string_view::npos ? "" : std::string(word.substr(dot + 1))};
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
  double unit = 1;
  if (!word.empty()) {
    switch (UpperAscii(word.back())) {
      case 'K':
        unit = 1024.0;
        break;
      case 'M':
        unit = 1024.0 * 1024.0;
        break;
      case 'G':
        unit = 1024.0 * 1024.0 * 1024.0;
        break;
      default:
        break;
    }
    if (unit > 1) {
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
      (unit == 1 && !fraction.empty())) {
    return std::nullopt;
  }
  double value =
      std::stod(std::string(whole) + (fraction.empty() ? "" : "." + std::string(fraction)));
  return std::round(value * unit);
}

// mm/dd/yy or mm-dd-yy as the record's yymmdd.
std::optional<std::string> DateOf(std::string_view word) {
  if (word.size() != 8 || (word[2] != '/' && word[2] != '-') || word[5] != word[2]) {
    return std::nullopt;
  }
  for (std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (std::isdigit(static_cast<unsigned char>(word[i])) == 0) {
      return std::nullopt;
    }
  }
  return std::string(word.substr(6, 2)) + std::string(word.substr(0, 2)) +
         std::string(word.substr(3, 2));
}

// The size field: the bytes, right-aligned; a size too large for the field in the largest unit
// that fits.
std::string SizeField(double bytes) {
  const char* const units[] = {"", "K", "M", "G", "T"};
  for (int power = 0; power < 5; ++power) {
    double value = std::round(bytes / std::pow(1024.0, power));
    std::string text = std::to_string(static_cast<long long>(value)) + units[power];
    if (text.size() <= kSizeWidth) {
      return std::string(kSizeWidth - text.size(), ' ') + text;
    }
  }
  return std::string(kSizeWidth, '9');
}

}  // namespace

std::optional<FileRecord> NewFileOf(std::string_view line, std::string_view packet_date) {
  std::string_view rest = line;
  std::optional<Name> name = NameOf(rest);
  if (!name) {
    return std::nullopt;
  }
  std::optional<double> size = SizeOf(NextWord(rest));
  if (!size) {
    return std::nullopt;
  }
  std::string_view after_size = rest;
  std::optional<std::string> date = DateOf(NextWord(rest));
  if (!date) {
    rest = after_size;
    date = YearMonthDay(packet_date);
  }
  FileRecord record;
  record.name = Fixed(name->base, 8) + Fixed(name->extension, 3);
  record.size = SizeField(*size);
  record.date = Fixed(*date, file_record::kDate.width);
  record.description = Fixed(TrimmedView(rest), file_record::kDescription.width);
  return record;
}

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
  std::optional<FileRecord> record = NewFileOf(start, packet_date_);
  line.counted = line.file_line = record.has_value();
  if (record) {
    std::string bytes = record->Encode();
    std::memcpy(line.record.data(), bytes.data(), line.record.size());
    std::memcpy(line.name.data(), bytes.data(), line.name.size());
  }
  return true;
}

}  // namespace twk
