// SPDX-License-Identifier: MIT
#include "lib/screen.h"

#include <gtest/gtest.h>

#include "tests/support/screen_text.h"
#include "tests/support/test_pc.h"

namespace twk {
namespace {

using test::Attr;
using test::AttrAt;
using test::ScreenText;
using test::TestPc;
using test::TextAt;

TEST(DrawBoxTest, DoubleFrameWithTitleAroundTheInside) {
  TestPc t;
  // DrawBox takes the inside as left, top, right, bottom, columns first, while TextAt takes the
  // row first. The frame lies one cell outside: inside columns 3 to 77 and rows 8 to 20 put it on
  // columns 2 and 78 and rows 7 and 21.
  DrawBox(t.pc, 3, 8, 77, 20, " Dialing Directory ", 2, 0, 13, 0, 0);
  const Video& v = t.pc.video;
  EXPECT_EQ(TextAt(v, 7, 2, 22), "╔[ Dialing Directory ]");
  std::string rest;
  // Corner, brackets and the 19 characters of the title fill columns 2 to 23, so the plain border
  // runs from 24 to 77 and the corner follows at 78.
  for (int col = 24; col <= 77; ++col) {
    rest += "═";
  }
  EXPECT_EQ(TextAt(v, 7, 24, 55), rest + "╗");
  EXPECT_EQ(TextAt(v, 8, 2, 1), "║");
  EXPECT_EQ(TextAt(v, 8, 78, 1), "║");
  EXPECT_EQ(TextAt(v, 21, 2, 1), "╚");
  EXPECT_EQ(TextAt(v, 21, 78, 1), "╝");
  EXPECT_EQ(AttrAt(v, 7, 2), Attr(13, 0));
  EXPECT_EQ(AttrAt(v, 10, 40), Attr(13, 0));  // the inside is cleared in the box colour
  EXPECT_EQ(AttrAt(v, 22, 2), Attr(7, 0));    // nothing outside the frame
}

TEST(DrawBoxTest, BorderStylesAndTitlesThatDoNotFit) {
  struct Case {
    int style;
    const char* title;
    const char* rows;  // the three rows of a box with inside 2..5, 2..2
  };
  // Style 0 draws a frame of blanks, and 7, beyond the known styles, looks like 4. A title needs
  // its length + 2 to be less than the inner width, here 4: "x" takes 3 and is drawn, "xy" takes 4
  // and is left out.
  const Case cases[] = {
      {0, "", "      \n      \n      \n"},
      {1, "", "┌────┐\n│    │\n└────┘\n"},
      {2, "", "╔════╗\n║    ║\n╚════╝\n"},
      {3, "", "╓────╖\n║    ║\n╙────╜\n"},
      {4, "", "╒════╕\n│    │\n╘════╛\n"},
      {7, "", "╒════╕\n│    │\n╘════╛\n"},
      {2, "x", "╔[x]═╗\n║    ║\n╚════╝\n"},
      {2, "xy", "╔════╗\n║    ║\n╚════╝\n"},  // length + 2 equals the inner width
  };
  for (const Case& c : cases) {
    TestPc t;
    DrawBox(t.pc, 2, 2, 5, 2, c.title, c.style, 0, 11, 0, 0);
    std::string cells;
    for (int row = 1; row <= 3; ++row) {
      cells += TextAt(t.pc.video, row, 1, 6) + "\n";
    }
    EXPECT_EQ(cells, c.rows) << "style " << c.style << " title '" << c.title << "'";
  }
}

TEST(DrawBoxTest, ShadowLiesLeftOfAndBelowTheFrame) {
  TestPc t;
  t.pc.console.Color(7, 1);
  t.pc.console.Cls();  // a blue screen shows where the black shadow falls
  // The 2 after the style asks for the shadow. The frame covers columns 5 to 11 and rows 4 to 7;
  // the shadow is as wide, but moved two columns left and one row down. It therefore shows on
  // columns 3 and 4 of rows 5 to 7, and on columns 3 to 9 of row 8.
  DrawBox(t.pc, 6, 5, 10, 6, "", 1, 2, 27, 3, 0);
  const Video& v = t.pc.video;
  // Colour 27 is 11 + 16, where the 16 sets the blink bit 0x80 in the box's attribute. The shadow
  // keeps the colour 11 on black, but doesn't blink.
  std::uint8_t shadow = Attr(11, 0);
  std::uint8_t box = static_cast<std::uint8_t>(0x80 | Attr(11, 3));
  EXPECT_EQ(AttrAt(v, 4, 5), box);         // top-left corner
  EXPECT_EQ(AttrAt(v, 4, 3), Attr(7, 1));  // the top border row has no shadow
  for (int row = 5; row <= 7; ++row) {
    EXPECT_EQ(AttrAt(v, row, 3), shadow) << row;
    EXPECT_EQ(AttrAt(v, row, 4), shadow) << row;
  }
  EXPECT_EQ(TextAt(v, 8, 3, 7), "       ");
  for (int col = 3; col <= 9; ++col) {
    EXPECT_EQ(AttrAt(v, 8, col), shadow) << col;
  }
  EXPECT_EQ(AttrAt(v, 8, 10), Attr(7, 1));
}

// A 1 after the style makes the box grow to its size. The steps in between must leave nothing
// behind, so its final text is compared with that of a box drawn at once.
TEST(DrawBoxTest, GrowingBoxEndsAsThePlainBox) {
  TestPc grown;
  DrawBox(grown.pc, 20, 8, 60, 16, " T ", 2, 1, 11, 0, 0);
  TestPc plain;
  DrawBox(plain.pc, 20, 8, 60, 16, " T ", 2, 0, 11, 0, 0);
  EXPECT_EQ(ScreenText(grown.pc.video, 1, 25), ScreenText(plain.pc.video, 1, 25));
  TestPc one;
  DrawBox(one.pc, 10, 10, 10, 10, "", 2, 1, 11, 0, 0);  // one cell: a single frame
  EXPECT_EQ(ScreenText(one.pc.video, 9, 11), "        ╔═╗\n        ║ ║\n        ╚═╝\n");
  TestPc inverted;
  // Top 12 lies below bottom 10, so a growth loop that waits to meet the exact edges might not
  // end. The test passes when the call returns.
  DrawBox(inverted.pc, 10, 12, 12, 10, "", 2, 1, 11, 0, 0);  // terminates
}

// Cells are addressed in one run of 80 per row. Column 81 of row 2 is therefore column 1 of row 3,
// and column 0 of row 2 is column 80 of row 1. Positions before the first cell are dropped.
TEST(DrawBoxTest, SegmentsPastTheLastColumnContinueOnTheNextRow) {
  TestPc t;
  DrawBox(t.pc, 78, 3, 80, 3, "", 2, 0, 11, 0, 0);  // frame columns 77..81
  EXPECT_EQ(TextAt(t.pc.video, 2, 77, 4), "╔═══");
  EXPECT_EQ(TextAt(t.pc.video, 3, 1, 1), "╗");
  TestPc edge;
  DrawBox(edge.pc, 1, 1, 3, 1, "", 2, 0, 11, 0, 0);   // frame row 0 falls before memory
  EXPECT_EQ(TextAt(edge.pc.video, 1, 1, 4), "   ║");  // the left side fell before memory too
  EXPECT_EQ(TextAt(edge.pc.video, 1, 80, 1), "╚");    // column 0 is the previous row's end
  EXPECT_EQ(TextAt(edge.pc.video, 2, 1, 4), "═══╝");
}

TEST(ScrollTest, ScrollUpAndDownFillWithTheTopLeftAttribute) {
  TestPc t;
  // Clears the area to colour 0 on 4. The digits then give column 5 the colour 15, so the
  // attribute at the top left differs from its neighbours and can be told apart in the filled
  // rows.
  DrawBox(t.pc, 5, 5, 20, 8, "", 0, 0, 0, 4, 0);
  for (int row = 5; row <= 8; ++row) {
    t.pc.console.Locate(row, 5);
    t.pc.console.Color(15, 4);
    t.pc.console.Print(std::string(1, static_cast<char>('0' + row)));
  }
  ScrollUp(t.pc, 5, 5, 20, 8, 1);
  EXPECT_EQ(TextAt(t.pc.video, 5, 5, 1), "6");
  EXPECT_EQ(TextAt(t.pc.video, 8, 5, 1), " ");
  EXPECT_EQ(AttrAt(t.pc.video, 8, 5), Attr(15, 4));
  EXPECT_EQ(t.pc.video.CursorRow(), 4);  // the hardware cursor is left at (top, left)
  EXPECT_EQ(t.pc.video.CursorColumn(), 4);
  // Rows 5 to 8 held 6, 7, 8 and a blank; two rows down, the 6 stands on row 7 and the 8 has
  // dropped out.
  ScrollDown(t.pc, 5, 5, 20, 8, 2);
  EXPECT_EQ(TextAt(t.pc.video, 7, 5, 1), "6");
  // A count of 0 blanks the whole area instead of leaving it as it was.
  ScrollUp(t.pc, 5, 5, 20, 8, 0);
  EXPECT_EQ(ScreenText(t.pc.video, 5, 8), "\n\n\n\n");
  EXPECT_EQ(AttrAt(t.pc.video, 6, 10), Attr(15, 4));
}

// Blanking must stop at column 80: a blank row 4 shows that the 80 characters printed didn't run
// on, and the "y" kept in column 79 shows that the last column clears just one cell.
TEST(ClearToEolTest, BlanksToTheRowEndInTheAttributeUnderTheCursor) {
  TestPc t;
  t.pc.console.Color(14, 1);
  t.pc.console.Locate(3, 1);
  t.pc.console.Print(std::string(80, 'x'));
  t.pc.console.Locate(3, 70);
  ClearToEol(t.pc);
  EXPECT_EQ(TextAt(t.pc.video, 3, 69, 12), "x           ");
  EXPECT_EQ(AttrAt(t.pc.video, 3, 80), Attr(14, 1));
  EXPECT_EQ(TextAt(t.pc.video, 4, 1, 1), " ");
  t.pc.console.Locate(3, 1);
  t.pc.console.Print(std::string(80, 'y'));
  t.pc.console.Locate(3, 80);
  ClearToEol(t.pc);  // the last column: one blank
  EXPECT_EQ(TextAt(t.pc.video, 3, 79, 2), "y ");
}

TEST(WriteAtTest, WritesOneAttributeAndRunsOnPastTheRowEnd) {
  TestPc t;
  // Empty text changes no cell, so the attribute 0x4F must not appear.
  WriteAt(t.pc, "", 1, 1, 0x4F);
  EXPECT_EQ(AttrAt(t.pc.video, 1, 1), Attr(7, 0));
  // Row and column come after the text. Columns 79 and 80 take "ab", and "cd" goes on at the start
  // of row 11 with the same attribute.
  WriteAt(t.pc, "abcd", 10, 79, 0x1B);
  EXPECT_EQ(TextAt(t.pc.video, 10, 79, 2), "ab");
  EXPECT_EQ(TextAt(t.pc.video, 11, 1, 2), "cd");
  EXPECT_EQ(AttrAt(t.pc.video, 11, 2), 0x1B);
  WriteAt(t.pc, "z", 1, 0, 0x07);  // column 0 is the last cell before row 1: dropped
  // Row 400 lies far past the 25 rows of the screen; the call has to cope with it and still leave
  // the console's cursor on row 1.
  WriteAt(t.pc, "far", 400, 1, 0x07);
  EXPECT_EQ(t.pc.console.Row(), 1);  // the cursor does not move
}

}  // namespace
}  // namespace twk
