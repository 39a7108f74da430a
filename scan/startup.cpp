// SPDX-License-Identifier: MIT
// Start-up of the Viewer: the banner, the search for waiting captures, the import screen, and the
// routines the later screens share with it (the status window, the System box, the farewell).

#include <cmath>

#include "formats/config_files.h"
#include "import/import_note.h"
#include "lib/banner.h"
#include "lib/screen.h"
#include "platform/runtime_error.h"
#include "platform/version.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr std::array<std::string_view, 13> kMonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

constexpr std::array<std::string_view, 8> kMenuOptions = {"",
                                                          "(1) List New Files Since Last On",
                                                          "(2) List All Files",
                                                          "(3) Scan Messages To You",
                                                          "(4) Scan Messages From You",
                                                          "(5) Scan Messages Since Last On",
                                                          "(6) Scan All Messages",
                                                          "(7) Display Statistics"};

}  // namespace

void DrawImportScreen(Viewer& viewer) {
  Pc& pc = viewer.pc;
  ClearRows(pc, 12, 14, 27);
  DrawWindow(pc, kStatusWindow, " Status ", kFrameColor);
  DrawWindow(pc, {5, 12, 37, 12}, " System ", kFrameColor);
  DrawWindow(pc, {5, 16, 37, 16}, " Last Update ", kFrameColor);
  DrawWindow(pc, {5, 20, 37, 20}, " Latest Update ", kFrameColor);
  pc.console.Locate(8, 15);
  pc.console.PrintLine("Conversion in progress... Please wait until completed");
}

std::string_view MonthName(int month) {
  return month >= 0 && month <= 12 ? kMonthNames[static_cast<std::size_t>(month)] : "";
}

std::string_view MenuOption(int option) {
  return option >= 1 && option <= 7 ? kMenuOptions[static_cast<std::size_t>(option)] : "";
}

int RoundHalfEven(double value) {
  return static_cast<int>(std::nearbyint(value));
}

int RunViewer(Pc& pc, std::vector<std::string>& notes) {
  Viewer viewer(pc);
  struct HandOver {
    Viewer& viewer;
    std::vector<std::string>& notes;
    ~HandOver() {
      notes = std::move(viewer.notes);
      notes.insert(notes.end(), viewer.brought.begin(), viewer.brought.end());
    }
  } hand_over{viewer, notes};
  try {
    pc.console.Cls();
    // What a process killed half-way left is settled before anything else is read.
    pc.dos.RemoveStaleTemporaries();
    FinishInterruptedImports(pc.dos);
    if (!pc.dos.Examine(kUserParametersFile).Present()) {
      viewer.notes.push_back(kFirstStepNote);  // after the error that twk.dt1 is not found
    }
    UserNameLines lines = ReadUserNameLines(pc.dos);
    viewer.user_name = Trimmed(lines.first_name) + " " + Trimmed(lines.last_name);
    auto banner = [&] {
      DrawBanner(pc, 23, "Tarnwick Viewer -- Version " TWK_VERSION " (Linux)");
      RedrawStatusLine(viewer);
    };
    banner();
    // Below every screen after a resize: the banner, and the status line while one is shown.
    ScreenLayer base(pc, banner);
    DrawWindow(pc, {28, 13, 54, 13}, "", kFrameColor);
    pc.console.Locate(13, 29);
    pc.console.PrintLine("Searching for New Systems");
    // Packets are looked for first: the capture search must stand on its first match.
    std::vector<std::string> packets = FindPackets(viewer);
    bool captures = FindFirst(pc, viewer.find, "*.usr", 0) == 0;
    if (captures || !packets.empty()) {
      viewer.captures_found = true;
      DrawImportScreen(viewer);
      ImportCaptures(viewer, captures, packets);
    } else {
      NoteCapturesThatAreNoFiles(viewer);
    }
    RunSystemList(viewer);
  } catch (const EndProgram& end) {
    return end.status;
  }
  return 0;
}

int RunViewer(Pc& pc) {
  std::vector<std::string> notes;
  return RunViewer(pc, notes);
}

void ShowStatus(Viewer& viewer, std::string_view message) {
  Pc& pc = viewer.pc;
  ScrollUp(pc, kStatusWindow, 1);
  pc.console.Locate(kStatusWindow.bottom, kStatusWindow.left + 1);
  pc.console.Color(kFrameColor);
  pc.console.PrintGlyphs(message.substr(0, 26));
  pc.console.LineEnd();
}

void ShowSystemName(Viewer& viewer, std::string_view full_name) {
  Pc& pc = viewer.pc;
  // Centred, the first 32 characters stay inside the box; a longer name would run over its side
  // and on into the rows below.
  std::string_view name = full_name.substr(0, 32);
  pc.console.Locate(12, 5);
  pc.console.Print(std::string(31, ' '));
  // The same centring as the dates' below it (see ShowDate), spelt differently.
  int column = 12 + RoundHalfEven((20.0 - static_cast<double>(name.size())) / 2.0);
  pc.console.Locate(12, column);
  pc.console.Color(kEmphasisColor);
  pc.console.PrintGlyphs(name);
}

void Farewell(Viewer& viewer) {
  Pc& pc = viewer.pc;
  SaveMarks(viewer, true);
  // The last two rows stay as they are.
  ClearRows(pc, 7, pc.video.Rows() - 2, 1);
  DrawWindow(pc, {11, 12, 69, 12}, "", kFrameColor);
  pc.console.Color(kTitleColor);
  pc.console.Locate(12, 21);
  pc.console.Print("Thank you for using Tarnwick");
  pc.console.Locate(17, 1);
  throw EndProgram{0};
}

}  // namespace twk
