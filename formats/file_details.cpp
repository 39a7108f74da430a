// SPDX-License-Identifier: MIT
#include "formats/file_details.h"

#include <algorithm>
#include <cctype>

#include "platform/text_field.h"

namespace twk {

namespace {

// Writes and reads the details file. FileDetailsWriter sends entries out in runs while names and
// headings gather in memory, because the text part can only follow the last entry; Finish then
// closes the layout. FileDetailsFile::Open starts from the trailer, checks the layout and loads
// the areas, and entries are read later on demand. Find searches them by halves and
// FileDetailsCursor walks them forward, so both depend on Add having been called in ascending
// order of name fields.
constexpr std::size_t kEntryLength = 32;
constexpr std::size_t kTrailerLength = 32;
constexpr std::size_t kNameLength = file_record::kName.width;
// The entries the writer writes at once.
constexpr std::size_t kEntryRun = 4096;

// Lowest byte first on any machine: 300 in 4 bytes becomes 2C 01 00 00. Bits beyond the width are
// dropped.
void PutNumber(std::string& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i, value >>= 8) {
    out.push_back(static_cast<char>(value & 0xFF));
  }
}

std::uint64_t NumberAt(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

bool IsDigits(std::string_view text) {
  // At most six digits, so that std::stoi in NumberInParentheses cannot overflow an int.
  return !text.empty() && text.size() <= 6 && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// "(N) " at the start of `rest`: the number, `rest` then after the blank.
std::optional<int> NumberInParentheses(std::string_view& rest) {
  // For "(3) BBS" the close is at 2, the digits are the one character before it, and `rest`
  // becomes "BBS". On failure `rest` stays unchanged.
  std::size_t close = rest.find(") ");
  if (rest.empty() || rest.front() != '(' || close == std::string_view::npos ||
      !IsDigits(rest.substr(1, close - 1))) {
    return std::nullopt;
  }
  int number = std::stoi(std::string(rest.substr(1, close - 1)));
  rest.remove_prefix(close + 2);
  return number;
}

}  // namespace

std::optional<FileArea> AreaOfHeading(std::string_view line) {
  std::string_view heading = TrimmedView(line);
  if (heading.empty() || heading.front() != '(') {
    return std::nullopt;
  }
  std::string_view rest = heading;
  FileArea area;
  std::optional<int> library = NumberInParentheses(rest);
  if (!library) {
    return std::nullopt;
  }
  // The library's short name runs to the directory's number: the first " (N) " after it.
  for (std::size_t at = rest.find(" ("); at != std::string_view::npos;
       at = rest.find(" (", at + 1)) {
    // A parenthesis inside the short name is passed over when it holds no number: "A (B) C (2) D"
    // fails at "(B)" and splits at "(2)", which gives the library "A (B) C".
    std::string_view directory = rest.substr(at + 1);
    if (std::optional<int> number = NumberInParentheses(directory); number && at > 0) {
      area.heading = heading;
      area.library_number = *library;
      area.library = TrimmedView(rest.substr(0, at));
      area.directory_number = *number;
      area.directory = TrimmedView(directory);
      if (area.library.empty() || area.directory.empty()) {
        return std::nullopt;
      }
      return area;
    }
  }
  return std::nullopt;
}

bool SaysName(std::string_view name_field, std::string_view name) {
  std::string_view base = TrimmedView(name_field.substr(0, 8));
  // The start is capped at the field's size because substr throws when it begins beyond the end.
  std::string_view extension =
      TrimmedView(name_field.substr(std::min<std::size_t>(8, name_field.size())));
  // For the field "UNP     C  " the name "UNP.C" leaves ".C" and matches; "UNPACK.C" also starts
  // with the base but leaves "ACK.C" and does not. Case counts.
  if (!name.starts_with(base)) {
    return false;
  }
  name.remove_prefix(base.size());
  return extension.empty() ? name.empty()
                           : name.size() == extension.size() + 1 && name.front() == '.' &&
                                 name.substr(1) == extension;
}

std::string WrittenName(std::string_view name_field) {
  std::string written(TrimmedView(name_field.substr(0, 8)));
  std::string_view extension =
      TrimmedView(name_field.substr(std::min<std::size_t>(8, name_field.size())));
  if (!extension.empty()) {
    written += "." + std::string(extension);
  }
  return written;
}

std::string FileDetailsName(std::string_view key) {
  return std::string(key) + ".FLD";
}

FileDetailsFile FileDetailsFile::Open(Dos& dos, std::string_view key) {
  FileDetailsFile file;
  std::string name = FileDetailsName(key);
  if (!dos.CanOpen(name)) {
    return file;
  }
  InputFile input = dos.OpenFile(name);
  const auto size = static_cast<std::uint64_t>(input.size());
  std::string trailer(kTrailerLength, '\0');
  // The size is tested first: the subtraction is unsigned and would wrap for a file shorter than
  // the trailer.
  if (size < kTrailerLength ||
      input.ReadAt(trailer.data(), trailer.size(),
                   static_cast<std::int64_t>(size - kTrailerLength)) != kTrailerLength) {
    return file;
  }
  const std::uint64_t count = NumberAt(trailer, 0, 8);
  const std::uint64_t text_at = NumberAt(trailer, 8, 8);
  const std::uint64_t area_count = NumberAt(trailer, 16, 8);
  const std::uint64_t table_at = NumberAt(trailer, 24, 8);
  // A layout that does not add up is no details file: it holds nothing.
  const std::uint64_t table_end = size - kTrailerLength;
  // The count is bounded by a division before it is multiplied, so a huge number from the trailer
  // cannot overflow the product. Two entries, 20 bytes of text and one area give text at 64, table
  // at 84, table end at 100 and a file of 132 bytes.
  if (count > table_end / kEntryLength || text_at != count * kEntryLength || table_at < text_at ||
      table_at > table_end || area_count != (table_end - table_at) / 16 ||
      (table_end - table_at) % 16 != 0) {
    return file;
  }
  // Set only after the checks, so present() implies a layout that adds up. The input and the text
  // bounds must be in place before the loop below calls Text.
  file.input_.emplace(std::move(input));
  file.count_ = static_cast<std::int64_t>(count);
  file.text_at_ = text_at;
  file.text_end_ = table_at;
  std::string table(static_cast<std::size_t>(table_end - table_at), '\0');
  file.input_->ReadAt(table.data(), table.size(), static_cast<std::int64_t>(table_at));
  for (std::size_t at = 0; at + 16 <= table.size(); at += 16) {
    std::string heading = file.Text(NumberAt(table, at, 8), NumberAt(table, at + 8, 8));
    // A heading that does not parse still takes its place in the table, with number 0 for library
    // and directory; leaving it out would shift the area numbers the entries hold.
    file.areas_.push_back(AreaOfHeading(heading).value_or(FileArea{heading, 0, "", 0, ""}));
  }
  return file;
}

std::string FileDetailsFile::Text(std::uint64_t offset, std::uint64_t length) const {
  // Compared by subtraction, since offset + length could wrap around. Open has made sure that
  // text_end_ is not below text_at_.
  if (offset > text_end_ - text_at_ || length > text_end_ - text_at_ - offset) {
    return "";
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  std::size_t got =
      input_->ReadAt(text.data(), text.size(), static_cast<std::int64_t>(text_at_ + offset));
  text.resize(got);
  return text;
}

const FileArea* FileDetailsFile::AreaOf(const FileDetails& details) const {
  // Area 0 and numbers beyond the table both give nullptr. The pointer leads into areas_ and must
  // not outlive it.
  if (details.area < 1 || static_cast<std::size_t>(details.area) > areas_.size()) {
    return nullptr;
  }
  return &areas_[static_cast<std::size_t>(details.area) - 1];
}

std::size_t FileDetailsFile::ReadEntries(std::int64_t first, std::string& run) const {
  // With 5000 entries, a run from 4097 has 904 entries and one from 5001 has none. A count of 0
  // leaves input_ untouched, which may be unset.
  const std::int64_t count = std::clamp<std::int64_t>(count_ - first + 1, 0, kRun);
  run.resize(static_cast<std::size_t>(count) * kEntryLength);
  std::size_t got = count > 0
                        ? input_->ReadAt(run.data(), run.size(),
                                         (first - 1) * static_cast<std::int64_t>(kEntryLength))
                        : 0;
  // After a short read, a partial entry at the end is not counted.
  return got / kEntryLength;
}

std::string_view FileDetailsFile::EntryIn(std::string_view run, std::size_t k) {
  // A view into the run: it ends with the run's next refill.
  return run.substr(k * kEntryLength, kEntryLength);
}

FileDetails FileDetailsFile::Decode(std::string_view entry) const {
  FileDetails details;
  details.name_field = entry.substr(0, kNameLength);
  // Capped before the cast so that a large 32-bit number cannot become a negative int.
  details.area = static_cast<int>(std::min<std::uint64_t>(NumberAt(entry, 12, 4), 1 << 30));
  std::uint64_t length = NumberAt(entry, 24, 4);
  details.name =
      length == 0 ? WrittenName(details.name_field) : Text(NumberAt(entry, 16, 8), length);
  return details;
}

FileDetails FileDetailsFile::Get(std::int64_t n) const {
  std::string entry;
  if (n < 1 || n > count_ || ReadEntries(n, entry) == 0) {
    return {};
  }
  return Decode(EntryIn(entry, 0));
}

// The field must have its full 11 bytes, padded as in the entries, or no comparison is equal.
// Without a file count_ is 0 and the loop does not run.
std::optional<FileDetails> FileDetailsFile::Find(std::string_view name_field) const {
  // The entries are in the order of their name fields.
  std::int64_t low = 1;
  std::int64_t high = count_;
  std::string field(kNameLength, '\0');
  while (low <= high) {
    std::int64_t middle = low + (high - low) / 2;
    input_->ReadAt(field.data(), field.size(),
                   (middle - 1) * static_cast<std::int64_t>(kEntryLength));
    if (field == name_field) {
      return Get(middle);
    }
    if (field < name_field) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return std::nullopt;
}

FileDetails FileDetailsFile::Of(std::string_view name_field) const {
  if (std::optional<FileDetails> found = present() ? Find(name_field) : std::nullopt) {
    return *found;
  }
  return FileDetails{std::string(name_field), WrittenName(name_field), 0};
}

std::optional<FileDetails> FileDetailsCursor::Take(std::string_view name_field) {
  for (;;) {
    // Both start at 0, so the first call loads the first run. At the end got_ stays 0 and later
    // calls find nothing again.
    if (at_ == got_) {
      first_ += static_cast<std::int64_t>(got_);
      got_ = file_.present() ? file_.ReadEntries(first_, run_) : 0;
      at_ = 0;
      if (got_ == 0) {
        return std::nullopt;
      }
    }
    std::string_view entry = FileDetailsFile::EntryIn(run_, at_);
    std::string_view field = entry.substr(0, kNameLength);
    // The entry is not consumed, so it is there for a later name. With entries A and C, asking for
    // B passes A and stops at C; asking for C then finds it. Names must therefore be asked for in
    // ascending order.
    if (field > name_field) {
      return std::nullopt;
    }
    ++at_;
    if (field == name_field) {
      return file_.Decode(entry);
    }
  }
}

FileDetailsWriter::FileDetailsWriter(Dos& dos, std::string_view key)
    : file_(dos.Replace(FileDetailsName(key))) {}

int FileDetailsWriter::AddArea(const FileArea& area) {
  // The heading alone is the key. The number is the map's size before the insertion plus one,
  // which keeps area n at index n - 1 of area_text_; a repeated heading gets its old number and
  // adds no text.
  auto [found, added] = areas_.try_emplace(area.heading, static_cast<int>(areas_.size()) + 1);
  if (added) {
    area_text_.emplace_back(text_.size(), area.heading.size());
    text_ += area.heading;
  }
  return found->second;
}

void FileDetailsWriter::Add(std::string_view name_field, std::string_view name, int area) {
  std::string field = Fixed(name_field, kNameLength);
  entries_ += field;
  entries_.push_back('\0');
  PutNumber(entries_, static_cast<std::uint64_t>(std::max(area, 0)), 4);
  // Tested against the field as stored, because Decode rebuilds the name from those bytes when the
  // length is 0.
  if (name.empty() || SaysName(field, name)) {
    PutNumber(entries_, 0, 12);
  } else {
    // Counted from the start of the text part, whose place in the file is not known until the last
    // entry is in.
    PutNumber(entries_, text_.size(), 8);
    PutNumber(entries_, name.size(), 4);
    text_ += name;
  }
  PutNumber(entries_, 0, 4);
  ++count_;
  if (entries_.size() >= kEntryRun * kEntryLength) {
    Flush();
  }
}

void FileDetailsWriter::Flush() {
  file_.Write(entries_);
  entries_.clear();
}

// To be called once, after the last Add and before Commit: an entry added later would miss the
// file or land behind the trailer.
void FileDetailsWriter::Finish() {
  Flush();
  // Holds because Add appends exactly 32 bytes per entry: 11 + 1 + 4 + 8 + 4 + 4.
  const std::uint64_t text_at = static_cast<std::uint64_t>(count_) * kEntryLength;
  file_.Write(text_);
  std::string tail;
  for (const auto& [offset, length] : area_text_) {
    PutNumber(tail, offset, 8);
    PutNumber(tail, length, 8);
  }
  PutNumber(tail, static_cast<std::uint64_t>(count_), 8);
  PutNumber(tail, text_at, 8);
  PutNumber(tail, area_text_.size(), 8);
  PutNumber(tail, text_at + text_.size(), 8);
  file_.Write(tail);
}

}  // namespace twk
