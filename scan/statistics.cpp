// SPDX-License-Identifier: MIT
// The statistics view: seven account values of the current system as the last import stored them.

#include "formats/system_db.h"
#include "lib/screen.h"
#include "scan/viewer.h"

namespace twk {

namespace {

struct StatisticsRow {
  int row;
  std::string_view label;
  int line;  // of the system file
};

constexpr int kValueColumn = 48;

constexpr StatisticsRow kStatisticsRows[] = {
    {16, "Last Connect Date  :", 2},  {17, "Last Connect Time  :", 12},
    {18, "Last Time On-Line  :", 13}, {20, "Total Uploads      :", 9},
    {21, "Total Downloads    :", 10}, {23, "Security Level     :", 8},
    {24, "Total Connections  :", 7},
};

}  // namespace

void ShowStatistics(Viewer& viewer) {
  Pc& pc = viewer.pc;
  auto labels = [&] {
    DrawWindow(pc, {26, 16, 56, 24}, " Statistics ", kFrameColor);
    pc.console.Color(kTitleColor);
    for (const StatisticsRow& r : kStatisticsRows) {
      pc.console.Locate(r.row, 27);
      pc.console.Print(r.label);
    }
  };
  labels();
  // Lines a short system file lacks show as empty values. A long value runs on over the frame
  // but stops at the end of its row: printed on, it would wrap over the rows below, and on the
  // last one scroll the whole screen.
  SystemFile file = ReadSystemFile(pc.dos, CurrentSystem(viewer).file_name);
  auto values = [&] {
    pc.console.Color(kTextColor);
    for (const StatisticsRow& r : kStatisticsRows) {
      pc.console.Locate(r.row, kValueColumn);
      pc.console.PrintGlyphs(file.Line(r.line).substr(0, kColumns - kValueColumn + 1));
    }
  };
  values();
  ScreenLayer layer(pc, [&] {
    labels();
    values();
  });
  pc.keyboard.WaitKey();
}

}  // namespace twk
