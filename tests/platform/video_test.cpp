// SPDX-License-Identifier: MIT
#include "platform/video.h"

#include <gtest/gtest.h>

#include "tests/support/screen_text.h"

namespace twk {
namespace {

// Fills every row of page 0 with its own letter, so scrolls show where rows went.
Video Lettered() {
  Video video;
  for (int row = 0; row < kRows; ++row) {
    video.SetCursor(row, 0);
    // The count equals the row width, so one call fills exactly one row: row 0 holds A, row 1
    // holds B, and so on. Attribute 0x07 stays recognisable beside the attributes the scrolls
    // pass.
    video.WriteCharAttr(static_cast<std::uint8_t>('A' + row), 0x07, kColumns);
  }
  return video;
}

// Each case starts from a freshly lettered screen. For "up one", rows 1 to 4 hold BCDE; they
// become CDE and a blank, while A and F outside the window stay, giving "ACDE.F".
TEST(VideoTest, ScrollsClampAndIgnoreOddWindows) {
  struct Case {
    const char* what;
    bool up;
    int top, left, bottom, right, lines;
    const char* column_after;  // column 2 of rows 1-6 after the scroll
  };
  const Case cases[] = {
      {"up one", true, 1, 1, 4, 3, 1, "ACDE.F"},
      {"down one", false, 1, 1, 4, 3, 1, "A.BCDF"},
      {"lines 0 blanks the window", true, 1, 1, 4, 3, 0, "A....F"},
      {"more lines than rows blanks it", false, 1, 1, 4, 3, 9, "A....F"},
      {"inverted window does nothing", true, 4, 1, 1, 3, 1, "ABCDEF"},
      {"negative lines do nothing", true, 1, 1, 4, 3, -1, "ABCDEF"},
      {"clamped to the screen", true, -5, -5, 2, 200, 1, "BC.DEF"},
  };
  for (const Case& c : cases) {
    Video video = Lettered();
    if (c.up) {
      video.ScrollUp(c.top, c.left, c.bottom, c.right, c.lines, 0x1F);
    } else {
      video.ScrollDown(c.top, c.left, c.bottom, c.right, c.lines, 0x1F);
    }
    std::string column;
    for (int row = 0; row < 6; ++row) {
      // Column 1 lies inside every window of the table. A dot stands for a blank so that a freed
      // row can be seen in the expected text.
      char ch = static_cast<char>(video.CharAt(row, 1));
      column += ch == ' ' ? '.' : ch;
    }
    EXPECT_EQ(column, c.column_after) << c.what;
  }
}

TEST(VideoTest, ScrollFillsFreedRowsWithTheGivenAttribute) {
  Video video = Lettered();
  video.ScrollUp(0, 0, 2, 79, 1, 0x4E);
  EXPECT_EQ(video.CharAt(2, 10), ' ');
  EXPECT_EQ(video.AttrAt(2, 10), 0x4E);
  // Row 1 now holds what was row 2, and its own attribute moved up with it; only the freed row
  // takes 0x4E.
  EXPECT_EQ(video.AttrAt(1, 10), 0x07);
}

TEST(VideoTest, WritesBeyondMemoryAreDroppedAndPagesAreSeparate) {
  Video video;
  // This address is ten bytes past the last page. Nothing is read back from there; the call just
  // has to return without harm.
  video.Poke(kPageBytes * kPages + 10, 'X');
  std::uint8_t run[4] = {'a', 1, 'b', 2};
  video.Store(kPageBytes * kPages - 2, run, 4);  // only the first cell fits
  EXPECT_EQ(video.Peek(kPageBytes * kPages - 2), 'a');
  video.SetCursor(0, 0, 1);
  video.WriteCharAttr('Z', 0x07, 5, 1);
  EXPECT_EQ(video.CharAt(0, 0, 1), 'Z');
  EXPECT_EQ(video.CharAt(0, 0, 0), ' ');
}

TEST(VideoTest, RepeatedWriteRunsOnToTheNextRowAndStopsAtThePageEnd) {
  Video video;
  video.SetCursor(0, 78);
  // Four cells from column 78 cover columns 78 and 79 of row 0, then 0 and 1 of row 1, so column 2
  // is the first one still blank.
  video.WriteCharAttr('#', 0x07, 4);
  EXPECT_EQ(video.CharAt(0, 79), '#');
  EXPECT_EQ(video.CharAt(1, 1), '#');
  EXPECT_EQ(video.CharAt(1, 2), ' ');
  // Only the last cell of page 0 is left here, so 999 of the 1000 repeats have nowhere to go.
  video.SetCursor(24, 79);
  video.WriteCharAttr('#', 0x07, 1000);
  EXPECT_EQ(video.CharAt(0, 0, 1), ' ');  // page 1 untouched
}

// A taller terminal's mode: pages as large as its cells need (in steps of 4096 bytes), blank, and
// the services reach its last row; the rows stay within kRows and kMaxRows.
TEST(VideoTest, AModeOfMoreRowsHasLargerPagesAndReachesItsLastRow) {
  Video video;
  video.SetCursor(3, 3);
  video.WriteCharAttr('x', 0x1F, 1);
  video.SetRows(60);
  EXPECT_EQ(video.Rows(), 60);
  EXPECT_EQ(video.PageBytes(), 12288u);  // 60 x 80 x 2 = 9600
  EXPECT_EQ(video.CharAt(3, 3), ' ');
  EXPECT_EQ(video.AttrAt(3, 3), 0x07);
  EXPECT_EQ(video.CursorRow(), 0);
  video.SetCursor(99, 0);
  EXPECT_EQ(video.CursorRow(), 59);
  video.WriteCharAttr('L', 0x07, 1);
  video.ScrollUp(50, 0, 99, 79, 1, 0x07);  // clamped to row 59
  EXPECT_EQ(video.CharAt(58, 0), 'L');
  video.SetCursor(0, 0, 1);
  video.WriteCharAttr('P', 0x07, 1, 1);
  EXPECT_EQ(video.Peek(12288), 'P');  // page 1 begins where page 0 of this mode ends
  for (auto [asked, rows] :
       {std::pair{24, kRows}, std::pair{0, kRows}, std::pair{9999, kMaxRows}}) {
    video.SetRows(asked);
    EXPECT_EQ(video.Rows(), rows) << asked;
  }
}

}  // namespace
}  // namespace twk
