// SPDX-License-Identifier: MIT
// The files of a packet board marked for twkdial: listed over the file listing's frame, the
// board in the title, each file's area, name and size; Enter unmarks the one under the bar.

#include <algorithm>

#include "formats/file_marks.h"
#include "lib/screen.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr int kListTop = 11;

class MarkedList {
 public:
  explicit MarkedList(Viewer& viewer) : viewer_(viewer), pc_(viewer.pc), key_(ReplyKey(viewer)) {}

  void Run() {
    if (!Load()) {
      return;
    }
    if (marks_.empty()) {
      ShowNothingAvailable(pc_, "No Files Marked", 32);
      return;
    }
    ScreenLayer layer(pc_, [&] {
      at_ = FittedBar(at_, Count(), Rows());
      Draw();
    });
    Draw();
    for (;;) {
      PcKey k = pc_.keyboard.WaitKey();
      TakeStatusLine(viewer_);
      if (k == PcKey::Char(key::kEsc)) {
        return;
      }
      if (IsHelpKey(k)) {
        static constexpr KeyHelp kKeys[] = {{"Up, Down, PgUp,", "move the bar"},
                                            {"PgDn, Home, End", ""},
                                            {"Enter", "unmark the file"},
                                            {"?, F1", "these keys"},
                                            {"Esc", "back to the files"}};
        ShowKeys(pc_, kKeys);
      } else if (std::optional<BarPlace> moved = MovedBar(at_, k, Count(), Rows())) {
        at_ = *moved;
        DrawRows();
      } else if (k == PcKey::Char(key::kEnter) && !Unmark()) {
        return;
      }
    }
  }

 private:
  std::int64_t Count() const { return static_cast<std::int64_t>(marks_.size()); }
  int Rows() const { return ListingBottom(pc_) - kListTop + 1; }

  bool Load() {
    try {
      marks_ = MarkedFiles(pc_.dos, key_);
    } catch (const std::runtime_error& e) {
      ShowStatusLine(viewer_, e.what());
      return false;
    }
    return true;
  }

  // Enter: the file under the bar unmarked; false when none is left.
  bool Unmark() {
    const MarkedFile mark = marks_[static_cast<std::size_t>(at_.selected - 1)];
    try {
      twk::Unmark(pc_.dos, key_, mark);
    } catch (const std::runtime_error& e) {
      ShowStatusLine(viewer_, std::string(e.what()) + ": nothing unmarked");
      return true;
    }
    if (!Load() || marks_.empty()) {
      return false;
    }
    at_.selected = std::min(at_.selected, Count());
    at_.top = std::clamp<std::int64_t>(
        at_.top, std::max<std::int64_t>(1, at_.selected - Rows() + 1), at_.selected);
    Draw();
    ShowStatusLine(viewer_, mark.name + " unmarked");
    return true;
  }

  void Draw() {
    DrawListingFrame(pc_, " Files marked on " + CurrentSystem(viewer_).name + " ");
    pc_.console.Color(kTextColor);
    pc_.console.Locate(8, 49);
    std::string count = "      " + std::to_string(marks_.size());
    pc_.console.Print("[ " + count.substr(count.size() - 6) + " ] Marked Files");
    const Heading headings[] = {{3, "Filename"}, {29, "Area"}, {70, "Size"}};
    WriteHeadings(pc_, headings);
    DrawRows();
  }

  void DrawRows() {
    const std::uint8_t text = AttributeOf(kTextColor.foreground, kTextColor.background);
    const std::uint8_t bar = AttributeOf(kBarColor.foreground, kBarColor.background);
    for (int row = kListTop; row <= ListingBottom(pc_); ++row) {
      std::int64_t n = at_.top + (row - kListTop);
      std::string line(78, ' ');
      if (n <= Count()) {
        const MarkedFile& mark = marks_[static_cast<std::size_t>(n - 1)];
        line = " " + Fixed(mark.name, 25) + " " + Fixed(mark.area, 40) + " " +
               Fixed(mark.size, 10) + " ";
      }
      WriteAt(pc_, line, row, 2, n == at_.selected ? bar : text);
    }
    WriteScrollMarks(pc_, at_.top > 1, at_.top + Rows() - 1 < Count());
  }

  Viewer& viewer_;
  Pc& pc_;
  std::string key_;
  std::vector<MarkedFile> marks_;
  BarPlace at_{1, 1};
};

}  // namespace

void ListMarkedFiles(Viewer& viewer) {
  MarkedList(viewer).Run();
}

}  // namespace twk
