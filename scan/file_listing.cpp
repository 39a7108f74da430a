// SPDX-License-Identifier: MIT
// The file listings of the system menu: option 1, the files dated on or after the last connect
// date, and option 2, every file of the file index.

#include <algorithm>
#include <functional>
#include <iomanip>
#include <optional>
#include <sstream>

#include "formats/system_db.h"
#include "formats/system_records.h"
#include "lib/screen.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr int kWindowTop = 11;
constexpr int kWindowBottom = 23;
constexpr int kWindowLines = kWindowBottom - kWindowTop + 1;

// Draws the listing's box and headings; answers the next file record number of the system file.
std::int64_t OpenListing(Viewer& viewer, std::string_view title) {
  Pc& pc = viewer.pc;
  pc.console.Color(kTextColor);
  DrawListingFrame(pc, title);
  const Heading headings[] = {{3, "Filename"}, {16, "Description"}, {63, "Size"}, {73, "Date"}};
  WriteHeadings(pc, headings);
  const SystemEntry& system = CurrentSystem(viewer);
  return ReadSystemFile(pc.dos, system.file_name).NextFileRecord();
}

void WriteCounter(Pc& pc, std::int64_t count) {
  std::ostringstream out;
  out << "[ " << std::setw(6) << count << " ] Available Files";
  pc.console.Locate(8, 49);
  pc.console.Print(out.str());
}

void WriteFileLine(Pc& pc, const FileRecord& file, int row) {
  pc.console.Locate(row, 3);
  pc.console.PrintGlyphs(file.name.substr(0, 8) + "." + file.name.substr(8, 3));
  pc.console.Locate(row, 16);
  pc.console.PrintGlyphs(file.description);
  // The size takes the place of the description's last character.
  pc.console.Locate(row, 62);
  pc.console.PrintGlyphs(file.size);
  pc.console.Locate(row, 71);
  pc.console.PrintGlyphs(file.date.substr(2, 2) + "-" + file.date.substr(4, 2) + "-" +
                         file.date.substr(0, 2));
}

// Shows lines 1 to 13 and moves the window one line per arrow until Esc. `line(n)` gives line
// n, 1 <= n <= count.
void RunFileWindow(Pc& pc, std::int64_t count,
                   const std::function<FileRecord(std::int64_t)>& line) {
  for (std::int64_t n = 1; n <= count && n <= kWindowLines; ++n) {
    WriteFileLine(pc, line(n), kWindowTop - 1 + static_cast<int>(n));
  }
  std::int64_t top = 1;
  for (;;) {
    bool more_below = top + (kWindowLines - 1) < count;
    WriteScrollMarks(pc, top > 1, more_below);
    PcKey k = pc.keyboard.WaitKey();
    if (k == PcKey::Char(key::kEsc)) {
      return;
    }
    if (count < kWindowLines || !k.IsExtended()) {
      continue;
    }
    if (k.scan == key::kUp && top > 1) {
      --top;
      ScrollDown(pc, 3, kWindowTop, 78, kWindowBottom, 1);
      pc.console.Color(kTextColor);
      WriteFileLine(pc, line(top), kWindowTop);
    } else if (k.scan == key::kDown && top + (kWindowLines - 1) < count) {
      ++top;
      ScrollUp(pc, 3, kWindowTop, 78, kWindowBottom, 1);
      pc.console.Color(kTextColor);
      WriteFileLine(pc, line(top + kWindowLines - 1), kWindowBottom);
    }
  }
}

// The test of a record's yymmdd date against the cut-off date (yymmdd, or shorter when the last
// connect date is): cut-off <= date, byte by byte. A full cut-off is compared as one number.
class DateAtLeast {
 public:
  explicit DateAtLeast(std::string_view cut_off) : cut_off_(cut_off) {
    if (cut_off_.size() == kLength) {
      packed_ = Packed(cut_off_);
    }
  }
  bool operator()(std::string_view date) const {
    return packed_ ? *packed_ <= Packed(date) : cut_off_ <= date;
  }

 private:
  static constexpr std::size_t kLength = 6;
  static std::uint64_t Packed(std::string_view text) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kLength; ++i) {
      value = (value << 8) | static_cast<unsigned char>(text[i]);
    }
    return value;
  }
  std::string_view cut_off_;
  std::optional<std::uint64_t> packed_;
};

}  // namespace

void ListNewFiles(Viewer& viewer) {
  Pc& pc = viewer.pc;
  const SystemEntry& system = CurrentSystem(viewer);
  std::int64_t next = OpenListing(viewer, " New Files for " + system.name + " ");
  std::string cut_off = YearMonthDay(system.last_connect);
  // One pass over the index, in runs, keeps the record numbers of the new files; a record is
  // decoded only when its line is drawn, and the index stays open until the listing is left.
  std::vector<std::uint32_t> new_files;
  const FileIndex index = CurrentRecords(viewer).OpenFileIndex();
  const DateAtLeast is_new(cut_off);
  index.ForEachStored(next - 1, [&](std::int64_t n, std::string_view record) {
    if (is_new(file_record::kDate.In(record))) {
      new_files.push_back(static_cast<std::uint32_t>(n));
    }
  });
  auto count = static_cast<std::int64_t>(new_files.size());
  WriteCounter(pc, count);
  if (count == 0) {
    ShowNothingAvailable(pc, "No Files Available", 32);
    return;
  }
  RunFileWindow(pc, count, [&](std::int64_t n) {
    return index.Get(new_files[static_cast<std::size_t>(n - 1)]);
  });
}

void ListAllFiles(Viewer& viewer) {
  Pc& pc = viewer.pc;
  const SystemEntry& system = CurrentSystem(viewer);
  std::int64_t next = OpenListing(viewer, " Files for " + system.name + " ");
  const FileIndex index = CurrentRecords(viewer).OpenFileIndex();
  // Only the records the index holds can be shown, whatever the system file promises.
  std::int64_t count = next > 0 ? std::min(next - 1, index.Count()) : 0;
  WriteCounter(pc, count);
  if (next == 0) {
    ShowNothingAvailable(pc, "No Files Available", 32);
    return;
  }
  RunFileWindow(pc, count, [&](std::int64_t n) { return index.Get(n); });
}

}  // namespace twk
