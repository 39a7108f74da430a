#pragma once
// The Viewer: start-up, the capture import, the system list, the system menu and its views.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/dosfile.h"
#include "platform/pc.h"

namespace twk {

// One system of the system list.
struct SystemEntry {
  std::string name;          // line 1 of the system file
  std::string last_connect;  // line 2, mm-dd-yy
  std::string file_name;     // the system file's name as the directory search found it
};

// Everything the Viewer keeps for one run.
struct Viewer {
  explicit Viewer(Pc& p) : pc(p) {}

  Pc& pc;
  FindRecord find;
  std::string user_name;  // first name, one blank, last name
  std::vector<SystemEntry> systems;
  int current = 1;  // the entry under the highlight bar, from 1
  int previous = 1;
  int list_row = 8;
  int previous_row = 8;
  int selected_option = 1;
  int previous_option = 1;
};

// Runs the Viewer from start-up to its farewell; answers the exit status.
int RunViewer(Pc& pc);

// Replaces the search box by the import screen: the status window and three information boxes.
void DrawImportScreen(Viewer& viewer);
// Converts every waiting set of captures; the directory search for "*.usr" stands on its first
// match and the import screen is drawn.
void ImportCaptures(Viewer& viewer);
// Builds the system list and runs it until the program ends.
[[noreturn]] void RunSystemList(Viewer& viewer);

// Writes one progress line into the status window of the import screen.
void ShowStatus(Viewer& viewer, std::string_view message);
// Writes a system's name, roughly centred, into the System box of the import screen.
void ShowSystemName(Viewer& viewer, std::string_view name);
// Shows the thank-you box and ends the program.
[[noreturn]] void Farewell(Viewer& viewer);

// The month's name for a month number; the empty text for 0 and for any other number.
std::string_view MonthName(int month);
// The text of menu option 1-7.
std::string_view MenuOption(int option);
// Round to the nearest whole number, halves to the even neighbour, as the runtime rounds.
int RoundHalfEven(double value);

}  // namespace twk
