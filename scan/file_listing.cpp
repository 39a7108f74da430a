// SPDX-License-Identifier: MIT
// The file listings of the system menu: option 1, the files dated on or after the last connect
// date, and option 2, every file of the file index.

#include <algorithm>
#include <functional>
#include <iomanip>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "formats/file_details.h"
#include "formats/file_marks.h"
#include "formats/system_db.h"
#include "formats/system_records.h"
#include "formats/text_search.h"
#include "lib/screen.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr int kWindowTop = 11;

void DrawListingBox(Pc& pc, std::string_view title) {
  pc.console.Color(kTextColor);
  DrawListingFrame(pc, title);
  const Heading headings[] = {{3, "Filename"}, {16, "Description"}, {63, "Size"}, {73, "Date"}};
  WriteHeadings(pc, headings);
}

// Draws the listing's box and headings; answers the next file record number of the system file.
std::int64_t OpenListing(Viewer& viewer, std::string_view title) {
  Pc& pc = viewer.pc;
  DrawListingBox(pc, title);
  const SystemEntry& system = CurrentSystem(viewer);
  return ReadSystemFile(pc.dos, system.file_name).NextFileRecord();
}

void WriteCounter(Pc& pc, std::int64_t count) {
  std::ostringstream out;
  out << "[ " << std::setw(6) << count << " ] Available Files";
  pc.console.Locate(8, 49);
  pc.console.Print(out.str());
}

// Draws the box, its headings and the counter again.
std::function<void()> FrameDrawer(Pc& pc, std::string title, std::int64_t count) {
  return [&pc, title = std::move(title), count] {
    DrawListingBox(pc, title);
    WriteCounter(pc, count);
  };
}

// The box, its headings and the counter, as a resize draws them again.
ScreenLayer ListingLayer(Pc& pc, std::string title, std::int64_t count) {
  return ScreenLayer(pc, FrameDrawer(pc, std::move(title), count));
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

// The marks of a packet board's files for download: the file's whole name and area from the
// details of the board's file index, the marks from the board's file of them.
class ListingMarks {
 public:
  explicit ListingMarks(Viewer& viewer)
      : viewer_(viewer),
        key_(ReplyKey(viewer)),
        details_(FileDetailsFile::Open(viewer.pc.dos, SystemKey(CurrentSystem(viewer)))) {
    Load();
  }

  bool Marked(const FileRecord& file) const {
    MarkedFile mark = MarkOf(file);
    return marked_.contains({mark.area, mark.name});
  }

  // D: the file marked, or its mark taken away, as the status line says.
  void Toggle(const FileRecord& file) {
    MarkedFile mark = MarkOf(file);
    try {
      bool marked = ToggleMark(viewer_.pc.dos, key_, mark);
      Load();
      std::size_t count = marked_.size();
      ShowStatusLine(viewer_, mark.name + (marked ? " marked for twkdial; " : " unmarked; ") +
                                  std::to_string(count) +
                                  (count == 1 ? " file marked" : " files marked"));
    } catch (const std::runtime_error& e) {
      ShowStatusLine(viewer_, std::string(e.what()) + ": nothing marked");
    }
  }

  // A key was taken: the status line goes.
  void KeyTaken() { TakeStatusLine(viewer_); }

  // Q: the list of the marked files; the caller draws the listing again.
  void List() {
    ListMarkedFiles(viewer_);
    Load();
  }

 private:
  MarkedFile MarkOf(const FileRecord& file) const {
    FileDetails details = details_.Of(file.name);
    MarkedFile mark;
    mark.name = details.name;
    if (const FileArea* area = details_.AreaOf(details)) {
      mark.area = area->heading;
      mark.library = area->library;
      mark.directory = area->directory;
    }
    mark.size = TrimmedView(file.size);
    return mark;
  }

  void Load() {
    marked_.clear();
    try {
      for (const MarkedFile& mark : MarkedFiles(viewer_.pc.dos, key_)) {
        marked_.insert({mark.area, mark.name});
      }
    } catch (const std::runtime_error&) {
      // D says why when it cannot mark
    }
  }

  Viewer& viewer_;
  std::string key_;
  FileDetailsFile details_;
  std::set<std::pair<std::string, std::string>> marked_;  // area, name
};

// The 13-line window over lines 1 to count of a listing: moved one line per arrow, a window on
// per page key; "/" searches. `line(n)` gives line n, 1 <= n <= count, and `record(n)` the
// number of its record in the file index.
class FileWindow {
 public:
  FileWindow(Pc& pc, std::string key, const FileIndex& index, std::int64_t records,
             std::int64_t count, std::function<std::int64_t(std::int64_t)> record,
             ListingMarks* marks = nullptr, std::function<void()> redraw_frame = nullptr)
      : marks_(marks),
        redraw_frame_(std::move(redraw_frame)),
        pc_(pc),
        key_(std::move(key)),
        index_(index),
        records_(records),
        count_(count),
        record_(std::move(record)),
        search_(pc) {}

  // Shows lines 1 to 13 (more in a taller terminal) and runs the keys until Esc.
  void Run() {
    for (std::int64_t n = 1; n <= count_ && n <= Lines(); ++n) {
      WriteFileLine(pc_, Line(n), kWindowTop - 1 + static_cast<int>(n));
    }
    ScreenLayer layer(pc_, [&] { Resized(); });
    for (;;) {
      bool more_below = top_ + (Lines() - 1) < count_;
      WriteScrollMarks(pc_, top_ > 1, more_below);
      WriteSigns();
      PcKey k = pc_.keyboard.WaitKey();
      search_.KeyTaken();
      if (marks_ != nullptr) {
        marks_->KeyTaken();
      }
      if (k == PcKey::Char(key::kEsc)) {
        return;
      }
      if (k == PcKey::Char('/')) {
        Search();
        continue;
      }
      if (IsHelpKey(k)) {
        ShowListingKeys();
        continue;
      }
      if (marks_ != nullptr && (k == PcKey::Char('D') || k == PcKey::Char('d'))) {
        marks_->Toggle(Line(marked_ != 0 ? marked_ : top_));
        continue;
      }
      if (marks_ != nullptr && (k == PcKey::Char('Q') || k == PcKey::Char('q'))) {
        marks_->List();
        if (redraw_frame_) {
          redraw_frame_();
        }
        Resized();
        continue;
      }
      if (count_ < Lines() || !k.IsExtended()) {
        continue;
      }
      std::optional<std::int64_t> moved = MovedTop(top_, k, count_, Lines());
      if (!moved) {
        continue;
      }
      Unmark();
      if (k.scan == key::kUp) {
        --top_;
        ScrollDown(pc_, 3, kWindowTop, 78, Bottom(), 1);
        pc_.console.Color(kTextColor);
        WriteFileLine(pc_, Line(top_), kWindowTop);
      } else if (k.scan == key::kDown) {
        ++top_;
        ScrollUp(pc_, 3, kWindowTop, 78, Bottom(), 1);
        pc_.console.Color(kTextColor);
        WriteFileLine(pc_, Line(top_ + Lines() - 1), Bottom());
      } else {
        top_ = *moved;
        RedrawWindow();
      }
    }
  }

 private:
  FileRecord Line(std::int64_t n) const { return index_.Get(record_(n)); }

  // The sign of a marked file before its name, in the frame's blank column 2, for each line in
  // view.
  void WriteSigns() {
    if (marks_ == nullptr) {
      return;
    }
    const std::uint8_t sign = AttributeOf(kEmphasisColor.foreground, kEmphasisColor.background);
    // A row without the sign as the frame left it.
    const std::uint8_t none = AttributeOf(kFrameColor.foreground, kFrameColor.background);
    for (int row = kWindowTop; row <= Bottom(); ++row) {
      std::int64_t n = top_ + (row - kWindowTop);
      bool marked = n <= count_ && marks_->Marked(Line(n));
      WriteAt(pc_, marked ? "\xFB" : " ", row, 2, marked ? sign : none);
    }
  }

  void ShowListingKeys() {
    std::vector<KeyHelp> keys{{"Up, Down", "a line up or down"},
                              {"PgUp, PgDn", "a page up or down"},
                              {"Home, End", "the first or the last page"},
                              {"/", "find a text; empty: the next"}};
    if (marks_ != nullptr) {
      keys.insert(keys.end(), {{"D", "mark the file for twkdial"}, {"Q", "the files marked"}});
    }
    keys.insert(keys.end(), {{"?, F1", "these keys"}, {"Esc", "back to the menu"}});
    ShowKeys(pc_, keys);
  }
  // The window's last row and its lines: 23 and 13 at 80x25.
  int Bottom() const { return ListingBottom(pc_); }
  int Lines() const { return Bottom() - kWindowTop + 1; }

  // After a resize: the window as full as the lines allow from the same top line, the line a
  // search found marked while it is in view, and the scroll marks.
  void Resized() {
    top_ = std::max<std::int64_t>(1, std::min(top_, count_ - Lines() + 1));
    std::int64_t marked = marked_;
    RedrawWindow();
    if (marked >= top_ && marked < top_ + Lines()) {
      Mark(marked);
    } else {
      marked_ = 0;
    }
    WriteScrollMarks(pc_, top_ > 1, top_ + (Lines() - 1) < count_);
  }

  // Rows 11 to 23 (more in a taller terminal) as the window stands, each blanked first.
  void RedrawWindow() {
    pc_.console.Color(kTextColor);
    for (int row = kWindowTop; row <= Bottom(); ++row) {
      std::int64_t n = top_ + (row - kWindowTop);
      pc_.console.Locate(row, 3);
      pc_.console.Print(std::string(76, ' '));
      if (n <= count_) {
        WriteFileLine(pc_, Line(n), row);
      }
    }
  }

  // The line a search found, in the bar's colour from column 3 to 78 while the window stays.
  void Mark(std::int64_t n) {
    int row = kWindowTop + static_cast<int>(n - top_);
    pc_.console.Color(kBarColor);
    pc_.console.Locate(row, 3);
    pc_.console.Print(std::string(76, ' '));
    WriteFileLine(pc_, Line(n), row);
    marked_ = n;
  }

  void Unmark() {
    if (marked_ == 0) {
      return;
    }
    int row = kWindowTop + static_cast<int>(marked_ - top_);
    pc_.console.Color(kTextColor);
    pc_.console.Locate(row, 3);
    pc_.console.Print(std::string(76, ' '));
    WriteFileLine(pc_, Line(marked_), row);
    marked_ = 0;
  }

  // "/": the next line after the marked one (or the top line) whose file holds the text, shown
  // marked, on the top row where the end of the listing allows. The prompt's rows are drawn
  // again whatever the answer.
  void Search() {
    const std::int64_t current = marked_ != 0 ? marked_ : top_;
    marked_ = 0;
    std::optional<TextFinder> finder = search_.Ask();
    std::optional<std::int64_t> found;
    if (finder) {
      const std::vector<bool>& holding = search_.Holding(*finder, [&] {
        // The whole names of a board's files are found too.
        return FilesHolding(index_, *finder, records_, FileDetailsFile::Open(pc_.dos, key_));
      });
      found = search_.Next(current, count_, [&](std::int64_t n) {
        auto record = static_cast<std::size_t>(record_(n));
        return record < holding.size() && holding[record];
      });
    }
    if (found && (*found < top_ || *found >= top_ + Lines())) {
      top_ = std::clamp<std::int64_t>(*found, 1, std::max<std::int64_t>(1, count_ - Lines() + 1));
    }
    RedrawWindow();
    if (found) {
      Mark(*found);
    }
  }

  ListingMarks* marks_;  // null where the system is no packet board
  std::function<void()> redraw_frame_;
  Pc& pc_;
  std::string key_;  // of the system, which names its details file
  const FileIndex& index_;
  std::int64_t records_;  // the records of the file index a search looks at
  std::int64_t count_;
  std::function<std::int64_t(std::int64_t)> record_;
  ListingSearch search_;
  std::int64_t top_ = 1;
  // The line the last search found, shown marked while the window stays; 0 for none.
  std::int64_t marked_ = 0;
};

// The marks of the current system's files, where it is a packet board.
std::unique_ptr<ListingMarks> MarksOf(Viewer& viewer) {
  return IsPacketBoard(viewer) ? std::make_unique<ListingMarks>(viewer) : nullptr;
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
  const std::string title = " New Files for " + system.name + " ";
  ScreenLayer layer = ListingLayer(pc, title, count);
  if (count == 0) {
    ShowNothingAvailable(pc, "No Files Available", 32);
    return;
  }
  std::unique_ptr<ListingMarks> marks = MarksOf(viewer);
  FileWindow(
      pc, SystemKey(system), index, next - 1, count,
      [&](std::int64_t n) { return new_files[static_cast<std::size_t>(n - 1)]; }, marks.get(),
      FrameDrawer(pc, title, count))
      .Run();
}

void ListAllFiles(Viewer& viewer) {
  Pc& pc = viewer.pc;
  const SystemEntry& system = CurrentSystem(viewer);
  std::int64_t next = OpenListing(viewer, " Files for " + system.name + " ");
  const FileIndex index = CurrentRecords(viewer).OpenFileIndex();
  // Only the records the index holds can be shown, whatever the system file promises.
  std::int64_t count = next > 0 ? std::min(next - 1, index.Count()) : 0;
  WriteCounter(pc, count);
  const std::string title = " Files for " + system.name + " ";
  ScreenLayer layer = ListingLayer(pc, title, count);
  if (next == 0) {
    ShowNothingAvailable(pc, "No Files Available", 32);
    return;
  }
  std::unique_ptr<ListingMarks> marks = MarksOf(viewer);
  FileWindow(
      pc, SystemKey(system), index, count, count, [](std::int64_t n) { return n; }, marks.get(),
      FrameDrawer(pc, title, count))
      .Run();
}

}  // namespace twk
