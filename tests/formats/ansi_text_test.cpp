// SPDX-License-Identifier: MIT
// A board's codes drawn into a grid as a caller's terminal drew them: each case a small piece of
// art, its rows cell for cell and colour for colour.

#include "formats/ansi_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twk {
namespace {

// The rows of a grid as text, and as one hexadecimal attribute per cell, each cut to `columns`.
std::vector<std::string> Texts(const ArtGrid& grid, int columns) {
  std::vector<std::string> rows;
  for (int r = 0; r < grid.rows(); ++r) {
    std::string text;
    // `first` needs a row of at least `columns` cells, so a caller may ask for no more than the
    // width the grid was drawn with.
    for (const ArtCell& cell : grid.Row(r).first(static_cast<std::size_t>(columns))) {
      text += static_cast<char>(cell.ch);
    }
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> Colours(const ArtGrid& grid, int columns) {
  std::vector<std::string> rows;
  for (int r = 0; r < grid.rows(); ++r) {
    std::string colours;
    for (const ArtCell& cell : grid.Row(r).first(static_cast<std::size_t>(columns))) {
      // Two hexadecimal digits and the terminating zero, so attribute 0x07 comes out as "07" and
      // the columns of an expected row line up.
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", cell.attr);
      colours += hex;
      colours += ' ';
    }
    // Drops the space after the last cell. A row of no columns would leave the string empty, where
    // `pop_back` is undefined, so `columns` must be at least 1.
    colours.pop_back();
    rows.push_back(colours);
  }
  return rows;
}

TEST(AnsiTextTest, ArtIsDrawnCellForCellAndColourForColour) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // Both the width the art is drawn at, which decides where lines wrap and the cursor stops, and
    // the number of cells compared in each row.
    int width;
    std::vector<std::string> text;     // each row's first `width` cells
    std::vector<std::string> colours;  // their attributes
  };
  // The high digit of an attribute is the background, with 8 added for blink; the low digit is the
  // foreground, with 8 added for bold. The digits follow the PC's colour order, not that of the
  // codes: 31 (red) is 4 and 44 (blue background) is 1, so bold red on blue reads 1c. Colours
  // carry over from one line to the next, as in the drawn box. Some literals are split because a
  // \x escape takes every hexadecimal digit after it: "\x01" "4B" is Ctrl-A, 4, B, while "\x014B"
  // would be a single escape.
  const Case cases[] = {
      {"colour changes: bold, a background, a reset",
       {"a\x1B[1;31mb\x1B[44mc\x1B[0md"},
       4,
       {"abcd"},
       {"07 0c 1c 07"}},
      {"blink, reverse and the colours of 90-97 and 100-107",
       {"\x1B[5;32mx\x1B[25;7my\x1B[27;94;103mz"},
       3,
       {"xyz"},
       {"82 20 69"}},
      {"Ctrl-A: colour letters in either case, high, blink, a background digit, normal",
       {"\x01rR\x01h\x01gG\x01I\x01"
        "4B\x01nN"},
       4,
       {"RGBN"},
       {"04 0a 9a 07"}},
      {"a drawn box in the blocks and frames of code page 437, placed by cursor moves",
       {"\x1B[1;36m\xC9\xCD\xCD\xBB", "\xBA\x1B[2C\xBA", "\xC8\xCD\xCD\xBC\x1B[2;2H\x1B[33mok"},
       4,
       {"\xC9\xCD\xCD\xBB", "\xBAok\xBA", "\xC8\xCD\xCD\xBC"},
       {"0b 0b 0b 0b", "0b 0e 0e 0b", "0b 0b 0b 0b"}},
      {"up, down, back and forward, clamped at the grid's edges",
       {"\x1B[9Aa\x1B[2Bb\x1B[9Dc\x1B[99Cd"},
       5,
       {"a    ", "     ", "cb  d"},
       {"07 07 07 07 07", "07 07 07 07 07", "07 07 07 07 07"}},
      {"a line longer than the width runs on to the next row; one of the width makes one row",
       {"abcdefg", "wxyz", "next"},
       4,
       {"abcd", "efg ", "wxyz", "next"},
       {"07 07 07 07", "07 07 07 07", "07 07 07 07", "07 07 07 07"}},
      {"erase line: to the end, to the start, whole, in the colour in force",
       {"abcd\x1B[2D\x1B[41m\x1B[K\x1B[0m", "abcd\x1B[3D\x1B[1K", "abcd\x1B[44m\x1B[2K"},
       5,
       {"ab   ", "  cd ", "     "},
       {"07 07 47 47 47", "07 07 07 07 07", "17 17 17 17 17"}},
      {"in the last column the cursor waits there: a move back counts from it",
       {"abcd\x1B[2DX"},
       4,
       {"aXcd"},
       {"07 07 07 07"}},
      {"saved and restored cursor, a clear screen that starts the grid anew",
       {"gone\x1B[2J\x1B[s\x1B[2;3Hx\x1B[uy"},
       4,
       {"y   ", "  x "},
       {"07 07 07 07", "07 07 07 07"}},
      {"codes the grid does not draw are passed over whole",
       {"\x1B[?25la\x1B[38;5;196mb\x1B[6nc\x1B"
        "7d\x01"
        "Pe\x1B[=3hf\x1B[2;1;4qg"},
       7,
       {"abcdefg"},
       {"07 07 07 07 07 07 07"}},
      {"Ctrl-A codes that move: home, left, carriage return, line feed, clear to end",
       {"abc\x01<X\x01[Y\x01]Z", "12345\x01[\x01>9\x01'W"},
       5,
       {"WbX  ", " Z   ", "9    "},
       {"07 07 07 07 07", "07 07 07 07 07", "07 07 07 07 07"}},
      {"Ctrl-A + and - keep and give back the colours; Ctrl-A A is the character",
       {"\x01"
        "c\x01+\x01r\x01"
        "1a\x01-b\x01-c\x01"
        "Ad"},
       5,
       {"abc\x01"
        "d"},
       {"44 03 07 07 07"}},
      {"a sequence a line end cuts is over; a byte no sequence has ends it as text",
       {"\x1B[1;3", "1mX\x1B[3\x80y"},
       4,
       {"    ", "1mX\x80", "y   "},
       {"07 07 07 07", "07 07 07 07", "07 07 07 07"}},
  };
  for (const Case& c : cases) {
    ArtGrid grid = DrawArt(c.lines, c.width);
    // The vectors are compared whole, so a row too many or too few fails as well as a wrong cell.
    EXPECT_EQ(Texts(grid, c.width), c.text) << c.what;
    EXPECT_EQ(Colours(grid, c.width), c.colours) << c.what;
  }
}

TEST(AnsiTextTest, TheGridStaysWithinItsRowsAndDropsBlankRowsAtTheEnd) {
  ArtGrid placed = DrawArt(std::vector<std::string>{"\x1B[99999;1Hx"}, 80);  // row 9999
  EXPECT_EQ(placed.rows(), 9999);
  // The row index counts from 0, so row 9999 is 9998 here; the text comes without the blanks that
  // fill the row to 80 columns.
  EXPECT_EQ(placed.RowText(9998), "x");
  std::string down;
  // One move goes down 9999 rows at most, so seven are chained: 7 x 9999 = 69993 rows below the
  // first. That passes the limit only while `kArtMostRows` is less than 69994; a higher limit
  // needs more moves here.
  for (int i = 0; i < 7; ++i) {
    down += "\x1B[9999B";
  }
  ArtGrid far = DrawArt(std::vector<std::string>{down + "x"}, 80);
  EXPECT_EQ(far.rows(), kArtMostRows);
  EXPECT_EQ(far.RowText(kArtMostRows - 1), "x");
  // The empty line, the two spaces and the bare reset all leave blanks in the default colour, so
  // only "top" remains.
  ArtGrid trailing = DrawArt(std::vector<std::string>{"top", "", "  ", "\x1B[0m"}, 80);
  EXPECT_EQ(trailing.rows(), 1);
  // A row of blanks on a background is art: it stays.
  EXPECT_EQ(DrawArt(std::vector<std::string>{"top", "\x1B[44m  "}, 80).rows(), 2);
}

TEST(AnsiTextTest, TheTextWithoutItsCodesIsWhatSearchAndQuotesSee) {
  // Codes vanish without leaving a space, even a cursor move. A sequence the text ends in goes
  // too, and so does a lone Ctrl-A at the end. Ctrl-A A leaves the one character \x01, and a byte
  // that breaks a sequence off stays: of ESC [ 3 \x80 only \x80 is left.
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"\x1B[1;33mHello\x1B[0m, \x01hworld\x01n!", "Hello, world!"},
      {"a\x1B[?25lb\x1B"
       "7c\x1B[2;1H",
       "abc"},
      {"ends in a code\x1B[", "ends in a code"},
      {"lone Ctrl-A at the end\x01", "lone Ctrl-A at the end"},
      {"the character: \x01"
       "A",
       "the character: \x01"},
      {"not a sequence \x1B[3\x80", "not a sequence \x80"},
      {"plain text stays", "plain text stays"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithoutCodes(c.text), c.plain) << c.text;
  }
  EXPECT_TRUE(HasCodes("x\x1B[0m"));
  EXPECT_TRUE(HasCodes("x\x01h"));
  // A Ctrl-A with nothing after it still counts as a code, in step with `WithoutCodes`, which
  // removes it.
  EXPECT_TRUE(HasCodes("x\x01"));
  // Bytes below 0x20 are not codes for that alone: 0x18 and 0x19 are the up and down arrows of
  // code page 437.
  EXPECT_FALSE(HasCodes("\x18\x19 plain glyphs"));
}

}  // namespace
}  // namespace twk
