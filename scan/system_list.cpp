// SPDX-License-Identifier: MIT
// The system list: every system with a system file, sorted by name, with a highlight bar.

#include <algorithm>

#include "formats/system_db.h"
#include "lib/screen.h"
#include "platform/cp437.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr int kFirstRow = 8;

// The last row of the Systems box: 18 at 80x25, further down in a taller terminal.
int LastRow(const Pc& pc) {
  return 18 + ExtraRows(pc);
}

void DrawSystemsBox(Pc& pc) {
  DrawWindow(pc, {4, kFirstRow, 40, LastRow(pc)}, " Systems ", kFrameColor);
}

// The date as the box shows it, in its 8 columns before the right side.
std::string_view ShownDate(const SystemEntry& entry) {
  return std::string_view(entry.last_connect).substr(0, 8);
}

// The name column of an entry: the name, and on a board with unread messages their number at
// the column's end, a blank before the date; the name gives way to it.
struct ShownEntry {
  std::string_view name;
  std::string unread;  // empty where none is unread
  int UnreadColumn() const { return 31 - static_cast<int>(unread.size()); }
};

ShownEntry Shown(Viewer& viewer, const SystemEntry& entry) {
  ShownEntry shown{ShownSystemName(entry.name), ""};
  if (std::int64_t unread = UnreadCount(viewer, entry); unread > 0) {
    shown.unread = Grouped(unread);
    shown.name = shown.name.substr(0, kShownNameLength - shown.unread.size() - 2);
  }
  return shown;
}

// An entry line in the colour in force: the name at column 5, the date at column 32; a board's
// unread count in yellow.
void WriteEntry(Viewer& viewer, const SystemEntry& entry, int row) {
  Pc& pc = viewer.pc;
  const ShownEntry shown = Shown(viewer, entry);
  pc.console.Locate(row, 5);
  pc.console.PrintGlyphs(shown.name);
  if (!shown.unread.empty()) {
    WriteAt(pc, shown.unread, row, shown.UnreadColumn(),
            AttributeOf(kEmphasisColor.foreground, kEmphasisColor.background));
  }
  pc.console.Locate(row, 32);
  pc.console.PrintGlyphs(ShownDate(entry));
}

void DrawBar(Viewer& viewer) {
  Pc& pc = viewer.pc;
  const SystemEntry& entry = CurrentSystem(viewer);
  const ShownEntry shown = Shown(viewer, entry);
  std::string name = Padded(shown.name, kShownNameLength);
  name.replace(static_cast<std::size_t>(shown.UnreadColumn() - 5), shown.unread.size(),
               shown.unread);
  pc.console.Locate(viewer.list_row, 4);
  pc.console.Color(kBarColor);
  pc.console.PrintGlyphs(" " + name + std::string(ShownDate(entry)) + " ");
}

int Count(const Viewer& viewer) {
  return static_cast<int>(viewer.systems.size());
}

// Reads the names and dates of the systems the search finds, in the order it finds them.
void CollectSystems(Viewer& viewer) {
  Pc& pc = viewer.pc;
  for (const std::string& name : FoundNames(pc, viewer.find)) {
    try {
      SystemFile file = ReadSystemFile(pc.dos, name);
      viewer.systems.push_back(
          {file.Line(1), file.Line(2), name, !file.caller.empty(), file.MessageCount()});
    } catch (const RuntimeError& error) {
      // A system file that cannot be read (a directory entry without read permission, say)
      // is left out of the list rather than ending the program.
      viewer.notes.push_back(name + ": " + error.what() + ", left out of the system list");
    }
  }
  // Ascending by name, byte by byte; equal names keep the order of the search.
  std::stable_sort(viewer.systems.begin(), viewer.systems.end(),
                   [](const SystemEntry& a, const SystemEntry& b) { return a.name < b.name; });
}

// Moves the bar after an arrow key: keeps the index within the list, takes the bar off the
// previous entry, scrolls the box at its edges and puts the bar on the current entry.
void DrawStep(Viewer& viewer) {
  Pc& pc = viewer.pc;
  if (viewer.current > Count(viewer)) {
    viewer.current = Count(viewer);
    viewer.list_row = viewer.previous_row;
  } else if (viewer.current < 1) {
    viewer.current = 1;
    viewer.list_row = viewer.previous_row;
  } else {
    const SystemEntry& previous = viewer.systems[static_cast<std::size_t>(viewer.previous - 1)];
    pc.console.Color(kTextColor);
    pc.console.Locate(viewer.previous_row, 4);
    pc.console.Print(std::string(30, ' '));
    WriteEntry(viewer, previous, viewer.previous_row);
    pc.console.Print(" ");
    if (viewer.list_row == LastRow(pc) + 1) {
      viewer.list_row = LastRow(pc);
      ScrollUp(pc, 4, kFirstRow, 40, LastRow(pc), 1);
    }
    if (viewer.list_row == kFirstRow - 1) {
      viewer.list_row = kFirstRow;
      ScrollDown(pc, 4, kFirstRow, 40, LastRow(pc), 1);
    }
    DrawBar(viewer);
  }
  viewer.previous = viewer.current;
  viewer.previous_row = viewer.list_row;
  pc.console.Color(kTextColor);
}

}  // namespace

std::string_view ShownSystemName(std::string_view name) {
  return name.substr(0, kShownNameLength);
}

std::string SystemKey(const SystemEntry& entry) {
  return entry.file_name.substr(0, entry.file_name.find('.'));
}

const SystemEntry& CurrentSystem(const Viewer& viewer) {
  return viewer.systems[static_cast<std::size_t>(viewer.current - 1)];
}

SystemRecords CurrentRecords(const Viewer& viewer) {
  return SystemRecords(viewer.pc.dos, SystemKey(CurrentSystem(viewer)));
}

void ClearLowerScreen(Viewer& viewer) {
  ClearRows(viewer.pc, 7, viewer.pc.video.Rows(), 1);
}

void RedrawSystemList(Viewer& viewer) {
  Pc& pc = viewer.pc;
  // In a box of another size (after a resize) the bar stays on its system.
  const int rows = LastRow(pc) - kFirstRow + 1;
  BarPlace at = FittedBar({viewer.current, viewer.current - (viewer.list_row - kFirstRow)},
                          Count(viewer), rows);
  viewer.list_row = viewer.previous_row = kFirstRow + static_cast<int>(at.selected - at.top);
  pc.console.Color(kTextColor);
  DrawSystemsBox(pc);
  for (int row = kFirstRow; row < viewer.list_row; ++row) {
    int n = viewer.current - (viewer.list_row - row);
    if (n >= 1) {
      WriteEntry(viewer, viewer.systems[static_cast<std::size_t>(n - 1)], row);
    }
  }
  for (int row = viewer.list_row + 1; row <= LastRow(pc); ++row) {
    int n = viewer.current + (row - viewer.list_row);
    if (n <= Count(viewer)) {
      WriteEntry(viewer, viewer.systems[static_cast<std::size_t>(n - 1)], row);
    }
  }
  DrawBar(viewer);
  pc.console.Color(kTextColor);
}

void RunSystemList(Viewer& viewer) {
  Pc& pc = viewer.pc;
  ClearRows(pc, 6, pc.video.Rows() - 3, 1);
  DrawWindow(pc, {30, 13, 52, 13}, "", kFrameColor);
  pc.console.Locate(13, 31);
  pc.console.PrintLine("Searching for Systems");
  if (FindFirst(pc, viewer.find, "*.001", 0) != 0) {
    // Unless a note says already what was there and why it stays.
    if (!viewer.captures_found && viewer.notes.empty()) {
      // Notes are the PC's text, as the names of boards in them are; the directory's name is
      // the system's (UTF-8).
      viewer.notes.push_back("no captures or system files in " + Utf8ToCp437(pc.dos.directory()) +
                             "; see twk-captures(5)");
    }
    Farewell(viewer);
  }
  CollectSystems(viewer);
  if (viewer.systems.empty()) {
    Farewell(viewer);
  }
  ClearRows(pc, 12, 14, 27);
  DrawSystemsBox(pc);
  pc.console.Color(kTextColor);
  for (int w = 1; w <= LastRow(pc) - kFirstRow + 1 && w <= Count(viewer); ++w) {
    WriteEntry(viewer, viewer.systems[static_cast<std::size_t>(w - 1)], w + 7);
  }
  viewer.current = viewer.previous = 1;
  viewer.list_row = viewer.previous_row = kFirstRow;
  DrawStep(viewer);
  static constexpr KeyHelp kKeys[] = {{"Up, Down", "choose a system"},
                                      {"Enter", "the system's menu"},
                                      {"Y", "messages to you on every board"},
                                      {"?, F1", "these keys"},
                                      {"Esc", "end the Viewer"}};
  ScreenLayer layer(pc, [&] { RedrawSystemList(viewer); });
  for (;;) {
    PcKey k = pc.keyboard.WaitKey();
    if (IsHelpKey(k)) {
      ShowKeys(pc, kKeys);
    } else if (k == PcKey::Char(key::kEsc)) {
      Farewell(viewer);
    } else if (k == PcKey::Char(key::kEnter)) {
      RunSystemMenu(viewer);
    } else if (k == PcKey::Char('Y') || k == PcKey::Char('y')) {
      ListRepliesToYou(viewer);
      ClearLowerScreen(viewer);
      RedrawSystemList(viewer);
    } else if (k == PcKey::Extended(key::kDown)) {
      ++viewer.current;
      ++viewer.list_row;
      DrawStep(viewer);
    } else if (k == PcKey::Extended(key::kUp)) {
      --viewer.current;
      --viewer.list_row;
      DrawStep(viewer);
    }
  }
}

}  // namespace twk
