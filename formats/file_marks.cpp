// SPDX-License-Identifier: MIT
#include "formats/file_marks.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "formats/labelled_lines.h"

namespace twk {

namespace {

// Keeps a key's marked files as labelled lines, seven to a file, and works out what a listed size
// can mean. MarkedFiles only reads; ToggleMark and Unmark go through ChangeMarks, which decodes,
// changes and encodes the whole list within one ChangeLabelledFile call. Both ways pass through
// here, and the throw comes before anything is written, so a damaged file keeps its bytes. An
// empty list encodes to no bytes, which makes ChangeLabelledFile remove the file.
std::vector<MarkedFile> Decoded(const std::string& name, std::string_view bytes) {
  auto marks = DecodeMarks(bytes);
  if (!marks) {
    throw DamagedMarks(name);
  }
  return std::move(*marks);
}

}  // namespace

std::string MarkedFilesName(std::string_view key) {
  return std::string(key) + ".GET";
}

std::string EncodeMarks(const std::vector<MarkedFile>& marks) {
  std::string bytes;
  // The order of the lines is part of the format: DecodeMarks reads them in this same order.
  for (const MarkedFile& mark : marks) {
    AddLabelled(bytes, "File: ", mark.name);
    AddLabelled(bytes, "Area: ", mark.area);
    AddLabelled(bytes, "Library: ", mark.library);
    AddLabelled(bytes, "Directory: ", mark.directory);
    AddLabelled(bytes, "Size: ", mark.size);
    AddLabelled(bytes, "Missed: ", std::to_string(mark.missed));
    AddLabelled(bytes, "Requested: ", mark.requested ? "yes" : "no");
  }
  return bytes;
}

std::optional<std::vector<MarkedFile>> DecodeMarks(std::string_view bytes) {
  std::vector<MarkedFile> marks;
  LabelledLines lines(bytes);
  // Empty input is an empty list. Each Value call uses up one line, so the calls must stay in this
  // order.
  while (!lines.AtEnd()) {
    auto name = lines.Value("File: ");
    auto area = lines.Value("Area: ");
    auto library = lines.Value("Library: ");
    auto directory = lines.Value("Directory: ");
    auto size = lines.Value("Size: ");
    long long missed = WholeNumber(lines.Value("Missed: "));
    auto requested = lines.Value("Requested: ");
    // One bad line refuses the whole text, so no shortened list can be written back. WholeNumber
    // gives -1 for a missing or malformed count, which the test for missed < 0 catches.
    if (!name || name->empty() || !area || !library || !directory || !size || missed < 0 ||
        missed > 9 || !requested || (*requested != "yes" && *requested != "no")) {
      return std::nullopt;
    }
    // The order of MarkedFile's members, not of the lines: the name comes fourth. The first five
    // are all strings, so a swap would still compile.
    marks.push_back({std::move(*area), std::move(*library), std::move(*directory), std::move(*name),
                     std::move(*size), static_cast<int>(missed), *requested == "yes"});
  }
  return marks;
}

std::vector<MarkedFile> MarkedFiles(Dos& dos, std::string_view key) {
  std::string name = MarkedFilesName(key);
  std::optional<std::string> bytes = ReadLabelledFile(dos, name);
  return bytes ? Decoded(name, *bytes) : std::vector<MarkedFile>{};
}

void ChangeMarks(Dos& dos, std::string_view key,
                 const std::function<bool(std::vector<MarkedFile>&)>& change) {
  std::string name = MarkedFilesName(key);
  ChangeLabelledFile(dos, name, true, [&](const std::string& bytes) -> std::optional<std::string> {
    std::vector<MarkedFile> marks = Decoded(name, bytes);
    // A file created for nothing goes again.
    if (!change(marks) && !bytes.empty()) {
      return std::nullopt;
    }
    return EncodeMarks(marks);
  });
}

bool ToggleMark(Dos& dos, std::string_view key, const MarkedFile& file) {
  bool marked = false;
  ChangeMarks(dos, key, [&](std::vector<MarkedFile>& marks) {
    auto same = std::find_if(marks.begin(), marks.end(),
                             [&](const MarkedFile& m) { return m.SameFile(file); });
    if (same != marks.end()) {
      marks.erase(same);
    } else {
      marks.push_back(file);
      marked = true;
    }
    // The list has changed in either case, so it is written back.
    return true;
  });
  return marked;
}

void Unmark(Dos& dos, std::string_view key, const MarkedFile& file) {
  ChangeMarks(dos, key, [&](std::vector<MarkedFile>& marks) {
    // The number erased decides the answer: with no such mark, an existing file is not rewritten.
    return std::erase_if(marks, [&](const MarkedFile& m) { return m.SameFile(file); }) > 0;
  });
}

std::optional<SizeRange> ListedSize(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) {
    return std::nullopt;
  }
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
    ++digits;
  }
  // Fifteen digits fit a 64-bit integer, so std::stoll below cannot overflow.
  if (digits > 15) {
    return std::nullopt;
  }
  if (digits == text.size()) {
    std::int64_t bytes = std::stoll(std::string(text));
    return SizeRange{bytes, bytes};
  }
  static constexpr std::string_view kUnits = "KMG";
  std::size_t unit =
      kUnits.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text.back()))));
  std::string_view number = text.substr(0, text.size() - 1);
  if (unit == std::string_view::npos || number.empty()) {
    return std::nullopt;
  }
  std::size_t dot = number.find('.');
  std::string_view whole = number.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : number.substr(dot + 1);
  auto all_digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };
  // An empty fraction passes all_digits, hence the separate test that refuses "12.K". "1.2.3K"
  // fails because its fraction still holds a dot.
  if (whole.empty() || !all_digits(whole) || !all_digits(fraction) || fraction.size() > 3 ||
      (dot != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  // The unit's index gives the power: K is 1024, M is 1024 squared, G is 1024 cubed.
  const double scale = std::pow(1024.0, static_cast<double>(unit + 1));
  const double value = std::stod(std::string(number));
  // Shown with this many decimals, it stands for anything within half its last digit, rounded
  // up or down by the board.
  const double step = std::pow(10.0, -static_cast<double>(fraction.size()));
  // The range reaches one whole unit of the last decimal each way, so it takes in sizes cut off as
  // well as rounded. "1.5K" spans 1.4 to 1.6 times 1024, widened to 1433 and 1639; "0K" would
  // start below zero and is held at 0.
  double low = std::max(0.0, (value - step) * scale);
  double high = (value + step) * scale;
  return SizeRange{static_cast<std::int64_t>(std::floor(low)),
                   static_cast<std::int64_t>(std::ceil(high))};
}

}  // namespace twk
