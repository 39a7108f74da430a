// SPDX-License-Identifier: MIT
// What the file views and the message views share: their frame and headings, the scroll marks
// and the notice of an empty view.

#include "lib/screen.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr Window kListingWindow{2, 8, 79, 23};
constexpr int kHeadingRow = 9;
constexpr int kFirstScrolledRow = 11;
constexpr int kLastScrolledRow = 23;
constexpr int kMarkColumn = 80;
constexpr std::uint8_t kMarkAttribute = 0x60;  // black on brown
constexpr Window kNoticeWindow{28, 14, 52, 15};

}  // namespace

void DrawListingFrame(Pc& pc, std::string_view title) {
  DrawWindow(pc, kListingWindow, title, kFrameColor);
}

void WriteHeadings(Pc& pc, std::span<const Heading> headings) {
  for (const Heading& heading : headings) {
    pc.console.Locate(kHeadingRow, heading.column);
    pc.console.Print(heading.text);
  }
}

void WriteScrollMarks(Pc& pc, bool more_above, bool more_below) {
  const std::uint8_t side = AttributeOf(kFrameColor.foreground, kFrameColor.background);
  WriteAt(pc, more_below ? "\x19" : "\xBA", kLastScrolledRow, kMarkColumn,
          more_below ? kMarkAttribute : side);
  WriteAt(pc, more_above ? "\x18" : "\xBA", kFirstScrolledRow, kMarkColumn,
          more_above ? kMarkAttribute : side);
}

void ShowNothingAvailable(Pc& pc, std::string_view text, int column) {
  DrawWindow(pc, kNoticeWindow, "", kFrameColor, kSingleBorder);
  pc.console.Color(kTextColor);
  pc.console.Locate(14, column);
  pc.console.Print(text);
  pc.console.Locate(15, 29);
  pc.console.Print("Hit any key to continue");
  pc.keyboard.WaitKey();
}

}  // namespace twk
