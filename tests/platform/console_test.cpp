// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <gtest/gtest.h>

#include "tests/support/screen_text.h"

namespace twk {
namespace {

using test::Attr;
using test::ScreenText;
using test::TextAt;

// From column 78, "abc" fills columns 78 to 80 and "de" goes on at column 1 of row 4, which leaves
// the cursor at column 3. The attribute is read after the wrap, so the colour has to carry over to
// the new row.
TEST(ConsoleTest, PrintUsesTheCurrentColourAndWrapsAtColumn80) {
  Video video;
  Console console(video);
  console.Color(14, 1);
  console.Locate(3, 78);
  console.Print("abcde");
  EXPECT_EQ(TextAt(video, 3, 78, 3), "abc");
  EXPECT_EQ(TextAt(video, 4, 1, 2), "de");
  EXPECT_EQ(test::AttrAt(video, 4, 1), Attr(14, 1));
  EXPECT_EQ(console.Row(), 4);
  EXPECT_EQ(console.Column(), 3);
}

TEST(ConsoleTest, WritingTheLastColumnDoesNotScrollUntilMoreFollows) {
  Video video;
  Console console(video);
  console.Locate(24, 75);
  console.Print("12345");  // ends exactly in column 80 of the last print row
  // Moving the cursor away must not carry out the wrap still due after column 80; a scroll would
  // have lifted the text to row 23.
  console.Locate(1, 1);
  EXPECT_EQ(TextAt(video, 24, 75, 5), "12345");
}

TEST(ConsoleTest, LineEndOnRow24ScrollsRows1To24AndLeavesRow25) {
  Video video;
  Console console(video);
  console.Locate(1, 1);
  console.Print("top");
  console.Locate(25, 1);
  console.Print("status");
  console.Locate(24, 1);
  // The line end moves rows 1 to 24 up by one: "last" lands on row 23 and "top" drops off the
  // screen.
  console.PrintLine("last");
  EXPECT_EQ(TextAt(video, 23, 1, 4), "last");
  EXPECT_EQ(TextAt(video, 1, 1, 3), "   ");
  EXPECT_EQ(TextAt(video, 25, 1, 6), "status");
  EXPECT_EQ(console.Row(), 24);
  EXPECT_EQ(console.Column(), 1);
}

TEST(ConsoleTest, InATallerModeTheLastRowIsReachedOnlyByLocate) {
  Video video;
  video.SetRows(40);
  Console console(video);
  console.Locate(40, 1);
  console.Print("status");
  console.Locate(39, 1);
  console.PrintLine("last");
  EXPECT_EQ(TextAt(video, 38, 1, 4), "last");
  EXPECT_EQ(TextAt(video, 40, 1, 6), "status");
  EXPECT_EQ(console.Row(), 39);
  // A row beyond the screen is held to the last one, so 99 becomes 40.
  console.Locate(99, 1);
  EXPECT_EQ(console.Row(), 40);
}

TEST(ConsoleTest, CursorLeftMovesBackWithoutPrinting) {
  Video video;
  Console console(video);
  console.Locate(5, 10);
  // After "ab" the cursor is at column 12; 0x1D takes it back to 11, where "c" replaces "b". The
  // literal is split because a hex escape would take the "c" as another digit.
  console.Print(
      "ab\x1d"
      "c");
  EXPECT_EQ(TextAt(video, 5, 10, 3), "ac ");
  console.Locate(5, 1);
  console.Print(
      "\x1d"
      "x");  // column 1 stays column 1
  EXPECT_EQ(TextAt(video, 5, 1, 1), "x");
}

TEST(ConsoleTest, BytesFromFilesAreGlyphsNotControls) {
  Video video;
  Console console(video);
  console.Locate(2, 1);
  console.Print(std::string("\x07\x0d\x0a\x1b\xcd", 5));
  EXPECT_EQ(TextAt(video, 2, 1, 5), "•♪◙←═");
  EXPECT_EQ(console.Row(), 2);
}

TEST(ConsoleTest, TextFromFilesShowsCursorMovesAsGlyphs) {
  Video video;
  Console console(video);
  console.Locate(5, 10);
  // Unlike Print, which obeys 0x1D, PrintGlyphs gives each of these codes a cell: six cells from
  // column 10 end at 16.
  console.PrintGlyphs(
      "a\x1c\x1d\x1e\x1f"
      "b");
  EXPECT_EQ(TextAt(video, 5, 10, 6), "a∟↔▲▼b");
  EXPECT_EQ(console.Row(), 5);
  EXPECT_EQ(console.Column(), 16);
}

TEST(ConsoleTest, ClsBlanksTheScreenInTheCurrentColour) {
  Video video;
  Console console(video);
  console.Print("x");
  console.Color(7, 1);
  console.Cls();
  EXPECT_EQ(ScreenText(video, 1, 25), std::string(25, '\n'));
  // The last cell of row 25 is checked because Cls, unlike scrolling, covers that row too.
  EXPECT_EQ(test::AttrAt(video, 25, 80), Attr(7, 1));
  EXPECT_EQ(console.Row(), 1);
}

}  // namespace
}  // namespace twk
