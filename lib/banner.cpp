// SPDX-License-Identifier: MIT
#include "lib/banner.h"

namespace twk {

namespace {

// Paints the table's fixed lines and then the caller's line below them, each placed by its own
// cursor move.
struct BannerLine {
  int row, column;
  std::string_view text;
};

constexpr BannerLine kSuiteLines[] = {
    {2, 22, "T a r n w i c k"},
    {3, 18, "PCBoard User Utility by the Tarnwick Team, 2026"},
    {4, 19, "Copyright 2026 Tarnwick - All Rights Reserved."},
};

}  // namespace

void DrawBanner(Pc& pc, int column, std::string_view program_line) {
  // Set once before the loop, so the program line is drawn in it too.
  pc.console.Color(kBannerColor);
  for (const BannerLine& line : kSuiteLines) {
    pc.console.Locate(line.row, line.column);
    pc.console.PrintLine(line.text);
  }
  pc.console.Locate(5, column);
  pc.console.PrintLine(program_line);
}

}  // namespace twk
