// SPDX-License-Identifier: MIT
// "B" in a packet board's system menu: the files the import kept of the board's packets
// (bulletins, the board's screens, attachments, ...), each with its size and date, a highlight
// bar; Enter shows the file in the reader's window, drawn as the reader draws a message.

#include <algorithm>
#include <cstdio>

#include "formats/board_info.h"
#include "formats/message_text.h"
#include "lib/screen.h"
#include "platform/kept_file.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr int kTextTop = 9;
// A file shown is read so far: enough for any bulletin, and a large file opens at once.
constexpr std::size_t kMostLines = 20000;

std::string EntryText(const FolderEntry& entry) {
  char date[16];
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", entry.month % 100, entry.day % 100,
                entry.year % 100);
  std::string size = "           " + Grouped(entry.size);
  return " " + Fixed(entry.name, 50) + " " + size.substr(size.size() - 11) + "   " + date + "   ";
}

// The file in the reader's window: its title on the frame's top line, its lines on rows 9 on,
// moved by the arrows, PgUp, PgDn, Home and End; its codes drawn in colour as in the reader, A
// switching to the plain text and back; Esc leaves.
void ShowBoardFile(Viewer& viewer, Dos& folder, const FolderEntry& entry) {
  Pc& pc = viewer.pc;
  ShownFile file;
  try {
    TextIn in = folder.OpenInput(entry.name);
    file = ShownTextFile(in, kMostLines, static_cast<int>(kTextWidth));
  } catch (const RuntimeError& e) {
    ShowStatusLine(viewer, entry.name + ": " + e.what());
    return;
  }
  const bool& in_colour = viewer.draw_codes;
  auto count = [&] {
    return static_cast<std::int64_t>(in_colour && file.art ? file.art->rows() : file.lines.size());
  };
  auto bottom = [&] { return 22 + ExtraRows(pc); };
  auto rows = [&] { return bottom() - kTextTop + 1; };
  auto fit = [&](std::int64_t top) {
    return std::clamp<std::int64_t>(top, 1, std::max<std::int64_t>(1, count() - rows() + 1));
  };
  std::int64_t top = 1;
  const std::string title = ("[ " + entry.name + " ]" + std::string(4, '\xCD')).substr(0, 78);
  auto draw_text = [&] {
    pc.console.Color(kTextColor);
    for (int row = kTextTop; row <= bottom(); ++row) {
      const std::int64_t n = top + (row - kTextTop);
      if (n <= count() && in_colour && file.art) {
        WriteArtRow(pc, *file.art, static_cast<int>(n - 1), row);
        continue;
      }
      pc.console.Locate(row, 1);
      pc.console.PrintGlyphs(
          Padded(n <= count() ? std::string_view(file.lines[n - 1]) : "", kTextWidth));
    }
  };
  auto draw = [&] {
    pc.console.Color(kFrameColor);
    const int last_row = ListingBottom(pc) + 1;
    ClearRows(pc, 8, last_row - 1, 1);
    for (auto [row, column, corner] :
         {std::tuple{7, 1, '\xC9'}, std::tuple{7, 80, '\xBB'}, std::tuple{last_row, 1, '\xC8'},
          std::tuple{last_row, 80, '\xBC'}}) {
      pc.console.Locate(row, column);
      pc.console.Print(std::string(1, corner));
    }
    pc.console.Locate(7, 2);
    pc.console.Print(std::string(78, '\xCD'));
    pc.console.Locate(7, 2);
    pc.console.PrintGlyphs(title);
    draw_text();
  };
  draw();
  ScreenLayer layer(pc, [&] {
    top = fit(top);
    draw();
  });
  static constexpr KeyHelp kKeys[] = {{"Up, Down", "a line up or down"},
                                      {"PgUp, PgDn", "a page up or down"},
                                      {"Home, End", "the start or the end"},
                                      {"A", "colours as sent, or plain"},
                                      {"?, F1", "these keys"},
                                      {"Esc", "back to the files"}};
  for (;;) {
    PcKey k = pc.keyboard.WaitKey();
    TakeStatusLine(viewer);
    if (k == PcKey::Char(key::kEsc)) {
      return;
    }
    if (IsHelpKey(k)) {
      ShowKeys(pc, kKeys);
    } else if (k == PcKey::Char('A') || k == PcKey::Char('a')) {
      SwitchColours(viewer);
      top = fit(top);
      draw_text();
    } else if (std::optional<std::int64_t> moved = MovedTop(top, k, count(), rows())) {
      top = *moved;
      draw_text();
    }
  }
}

class BoardFiles : public BarList {
 public:
  explicit BoardFiles(Viewer& viewer)
      : BarList(viewer),
        folder_(pc_.dos.directory() + "/" + BoardFolderName(SystemKey(CurrentSystem(viewer)))),
        entries_(ListFolder(folder_.directory())) {}

  void Run() {
    if (entries_.empty()) {
      ShowNothingAvailable(pc_, "No Board Files Available", 29);
      return;
    }
    static constexpr KeyHelp kKeys[] = {{"Up, Down, PgUp,", "move the bar"},
                                        {"PgDn, Home, End", ""},
                                        {"Enter", "show the file"},
                                        {"?, F1", "these keys"},
                                        {"Esc", "back to the menu"}};
    RunKeys(kKeys);
  }

 private:
  std::int64_t Count() const override { return static_cast<std::int64_t>(entries_.size()); }

  void Draw() override {
    const Heading headings[] = {{3, "Name"}, {61, "Size"}, {68, "Date"}};
    DrawList(" Files of " + CurrentSystem(viewer_).name + " ", 47, "Board Files", headings);
  }

  std::string EntryLine(std::int64_t n) const override {
    return EntryText(entries_[static_cast<std::size_t>(n - 1)]);
  }

  bool Take(PcKey k) override {
    if (k == PcKey::Char(key::kEnter)) {
      ShowBoardFile(viewer_, folder_, entries_[static_cast<std::size_t>(at_.selected - 1)]);
      Draw();
    }
    return true;
  }

  Dos folder_;
  std::vector<FolderEntry> entries_;
};

}  // namespace

void ListBoardFiles(Viewer& viewer) {
  BoardFiles(viewer).Run();
}

}  // namespace twk
