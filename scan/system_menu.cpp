// SPDX-License-Identifier: MIT
// The system menu: the seven views of the current system, with a highlight bar.

#include <vector>

#include "lib/screen.h"
#include "scan/viewer.h"

namespace twk {

namespace {

// Option n stands on row 12 + n, so 1 to 7 fill rows 13 to 19 inside the frame. The bar is 34
// columns wide, 15 to 48. A text may have at most 32 characters: option 1 has exactly 32 and gets
// no padding, and a longer one would wrap the unsigned subtraction.
void DrawMenuBar(Viewer& viewer) {
  Pc& pc = viewer.pc;
  std::string_view text = MenuOption(viewer.selected_option);
  pc.console.Locate(12 + viewer.selected_option, 15);
  pc.console.Color(kBarColor);
  pc.console.Print(" " + std::string(text) + std::string(32 - text.size(), ' ') + " ");
  pc.console.Color(kTextColor);
}

void DrawMenu(Viewer& viewer) {
  Pc& pc = viewer.pc;
  DrawWindow(pc, {15, 12, 48, 20}, " " + CurrentSystem(viewer).name + " ", kFrameColor);
  for (int option = 1; option <= 7; ++option) {
    pc.console.Locate(12 + option, 16);
    pc.console.Print(MenuOption(option));
  }
  DrawMenuBar(viewer);
}

// Callers change selected_option first; previous_option still names the row the bar is on. Up on
// option 1 gives 0, which becomes 7, and Down on 7 gives 8, which becomes 1.
void MoveMenuBar(Viewer& viewer) {
  Pc& pc = viewer.pc;
  if (viewer.selected_option < 1) {
    viewer.selected_option = 7;
  } else if (viewer.selected_option > 7) {
    viewer.selected_option = 1;
  }
  pc.console.Color(kTextColor);
  // The bar also coloured the columns on both sides of the text, so all 34 are blanked before the
  // text returns at column 16.
  pc.console.Locate(12 + viewer.previous_option, 15);
  pc.console.Print(std::string(34, ' '));
  pc.console.Locate(12 + viewer.previous_option, 16);
  pc.console.Print(MenuOption(viewer.previous_option));
  viewer.previous_option = viewer.selected_option;
  DrawMenuBar(viewer);
}

void OpenView(Viewer& viewer) {
  switch (viewer.selected_option) {
    case 1:
      ListNewFiles(viewer);
      break;
    case 2:
      ListAllFiles(viewer);
      break;
    case 7:
      ShowStatistics(viewer);
      break;
    default:
      // Options 3 to 6 share one view, which tells them apart by the number.
      ScanMessages(viewer, viewer.selected_option);
      break;
  }
}

}  // namespace

void RunSystemMenu(Viewer& viewer) {
  Pc& pc = viewer.pc;
  viewer.selected_option = viewer.previous_option = 1;
  DrawMenu(viewer);
  ScreenLayer layer(pc, [&] { DrawMenu(viewer); });
  std::vector<KeyHelp> keys{{"Up, Down, 1-7", "choose an option"}, {"Enter", "open the option"}};
  const bool board = IsPacketBoard(viewer);
  if (board) {
    keys.push_back({"B", "the files of its packets"});
  }
  keys.insert(keys.end(), {{"?, F1", "these keys"}, {"Esc", "back to the systems"}});
  for (;;) {
    PcKey k = pc.keyboard.WaitKey();
    // Tested before the extended keys, because F1 is one of them.
    if (IsHelpKey(k)) {
      ShowKeys(pc, keys);
    } else if (k.IsExtended()) {
      if (k.scan == key::kUp) {
        --viewer.selected_option;
      } else if (k.scan == key::kDown) {
        ++viewer.selected_option;
      }
      MoveMenuBar(viewer);
    } else if (k.ch > '0' && k.ch < '8') {
      // A digit only moves the bar; Enter opens the option.
      viewer.selected_option = k.ch - '0';
      MoveMenuBar(viewer);
    } else if (k.ch == key::kEnter || (board && (k.ch == 'B' || k.ch == 'b'))) {
      if (k.ch == key::kEnter) {
        OpenView(viewer);
      } else {
        ListBoardFiles(viewer);
      }
      // The menu return: the system list as it was, then the menu with the same option.
      ClearLowerScreen(viewer);
      RedrawSystemList(viewer);
      DrawMenu(viewer);
    } else if (k.ch == key::kEsc) {
      ClearLowerScreen(viewer);
      // Drawn here because RunSystemList goes straight back to waiting for a key.
      RedrawSystemList(viewer);
      return;
    }
  }
}

}  // namespace twk
