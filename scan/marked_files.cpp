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

class MarkedList : public BarList {
 public:
  explicit MarkedList(Viewer& viewer) : BarList(viewer), key_(ReplyKey(viewer)) {}

  void Run() {
    if (!Load()) {
      return;
    }
    if (marks_.empty()) {
      ShowNothingAvailable(pc_, "No Files Marked", 32);
      return;
    }
    static constexpr KeyHelp kKeys[] = {{"Up, Down, PgUp,", "move the bar"},
                                        {"PgDn, Home, End", ""},
                                        {"Enter", "unmark the file"},
                                        {"?, F1", "these keys"},
                                        {"Esc", "back to the files"}};
    RunKeys(kKeys);
  }

 private:
  std::int64_t Count() const override { return static_cast<std::int64_t>(marks_.size()); }
  bool Take(PcKey k) override { return k != PcKey::Char(key::kEnter) || Unmark(); }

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

  void Draw() override {
    const Heading headings[] = {{3, "Filename"}, {29, "Area"}, {70, "Size"}};
    DrawList(" Files marked on " + CurrentSystem(viewer_).name + " ", 49, "Marked Files", headings);
  }

  std::string EntryLine(std::int64_t n) const override {
    const MarkedFile& mark = marks_[static_cast<std::size_t>(n - 1)];
    return " " + Fixed(mark.name, 25) + " " + Fixed(mark.area, 40) + " " + Fixed(mark.size, 10) +
           " ";
  }

  std::string key_;
  std::vector<MarkedFile> marks_;
};

}  // namespace

void ListMarkedFiles(Viewer& viewer) {
  MarkedList(viewer).Run();
}

}  // namespace twk
