// SPDX-License-Identifier: MIT
// The import screen: the status window, the System box and the two date boxes follow the import
// (import/import.h) as it converts every waiting set of captures and every packet.

#include "import/import.h"

#include <algorithm>
#include <cctype>

#include "platform/text_field.h"
#include "platform/val.h"
#include "scan/viewer.h"

namespace twk {

namespace {

// The century a two-digit year is shown in. The dialer's captures come from the 1980s and 1990s;
// a board that is still running dates its packets in this century, and "December 20, 1926" for a
// packet of 2026 would be plainly wrong. Years 00-79 are therefore 20xx; anything that is not two
// digits keeps the "19" the screen always showed.
std::string_view Century(std::string_view year) {
  bool two_digits = year.size() == 2 && std::isdigit(static_cast<unsigned char>(year[0])) &&
                    std::isdigit(static_cast<unsigned char>(year[1]));
  return two_digits && year < "80" ? "20" : "19";
}

// A mm-dd-yy date as the import shows it: "January 5, 1989".
std::string DisplayDate(std::string_view date) {
  double month = std::clamp(Val(Mid(date, 1, 2)), -1.0e6, 1.0e6);
  std::string_view day = Mid(date, 4, 1) == "0" ? Mid(date, 5, 1) : Mid(date, 4, 2);
  std::string_view year = date.substr(date.size() - std::min<std::size_t>(date.size(), 2));
  return std::string(MonthName(RoundHalfEven(month))) + " " + std::string(day) + ", " +
         std::string(Century(year)) + std::string(year);
}

// Blanks the box on the row and writes the date roughly centred, in the colour in force. The
// column is written 2 + (20 - n / 2), where ShowSystemName writes 12 + (20 - n) / 2 for the box
// above: the original's two spellings of one centring, kept as they were. They round alike,
// halves to even, since the two values differ by the even number 10 before rounding.
void ShowDate(Viewer& viewer, int row, std::string_view date) {
  Pc& pc = viewer.pc;
  std::string shown = DisplayDate(date);
  pc.console.Locate(row, 5);
  pc.console.Print(std::string(27, ' '));
  pc.console.Locate(row, 2 + RoundHalfEven(20.0 - static_cast<double>(shown.size()) / 2.0));
  pc.console.PrintGlyphs(shown);
}

// The Viewer's import screen as the import's progress.
class ImportScreen final : public ImportProgress {
 public:
  explicit ImportScreen(Viewer& viewer) : viewer_(viewer) {}

  void Status(std::string_view line) override { ShowStatus(viewer_, line); }
  void System(std::string_view name) override { ShowSystemName(viewer_, name); }
  void Dates(std::string_view last_update, std::string_view latest_update) override {
    ShowDate(viewer_, 16, last_update);
    ShowDate(viewer_, 20, latest_update);
  }
  void Note(std::string line) override { viewer_.notes.push_back(std::move(line)); }
  void Brought(std::string line) override { viewer_.brought.push_back(std::move(line)); }

 private:
  Viewer& viewer_;
};

}  // namespace

std::vector<std::string> FindPackets(Viewer& viewer) {
  return FindPackets(viewer.pc.dos);
}

void NoteCapturesThatAreNoFiles(Viewer& viewer) {
  ImportScreen screen(viewer);
  NoteInputsThatAreNoFiles(viewer.pc.dos, screen);
}

void ImportCaptures(Viewer& viewer, bool captures_found, const std::vector<std::string>& packets) {
  Dos& dos = viewer.pc.dos;
  ImportScreen screen(viewer);
  ImportInputs(dos, screen, captures_found ? FindUserCaptures(dos) : std::vector<std::string>(),
               packets);
}

}  // namespace twk
