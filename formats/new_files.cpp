// SPDX-License-Identifier: MIT
#include "formats/new_files.h"

#include <algorithm>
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

std::optional<NewFileLine> NewFileLineOf(std::string_view line, std::string_view packet_date) {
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
  std::string_view after_size = rest;
  std::optional<std::string> date = DateOf(NextWord(rest));
  if (!date) {
    rest = after_size;
    date = YearMonthDay(packet_date);
  }
  NewFileLine file;
  FileRecord& record = file.record;
  std::string_view description = TrimmedView(rest);
  if (FitsNameField(*name)) {
    std::string_view whole = *name;
    std::size_t dot = whole.find('.');
    record.name = Fixed(whole.substr(0, dot), 8) +
                  Fixed(dot == std::string_view::npos ? "" : whole.substr(dot + 1), 3);
    record.description = Fixed(description, file_record::kDescription.width);
  } else {
    // Cut as a capture's name is cut; the description begins with the whole name.
    record.name = FileNameOf(*name);
    record.description = Fixed(*name + (description.empty() ? "" : " " + std::string(description)),
                               file_record::kDescription.width);
  }
  record.size = SizeField(*size);
  record.date = Fixed(*date, file_record::kDate.width);
  file.name = std::move(*name);
  return file;
}

std::optional<FileRecord> NewFileOf(std::string_view line, std::string_view packet_date) {
  std::optional<NewFileLine> file = NewFileLineOf(line, packet_date);
  if (!file) {
    return std::nullopt;
  }
  return std::move(file->record);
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
  std::optional<NewFileLine> file = NewFileLineOf(start, packet_date_);
  line.counted = line.file_line = file.has_value();
  line.area = 0;
  line.whole_name.clear();
  if (!file) {
    if (std::optional<FileArea> area = AreaOfHeading(start)) {
      TakeArea(std::move(*area));
    }
    return true;
  }
  std::string bytes = file->record.Encode();
  std::memcpy(line.record.data(), bytes.data(), line.record.size());
  std::memcpy(line.name.data(), bytes.data(), line.name.size());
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
