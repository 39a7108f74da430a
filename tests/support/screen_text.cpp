// SPDX-License-Identifier: MIT
#include "tests/support/screen_text.h"

#include "platform/console.h"
#include "platform/cp437.h"

namespace twk::test {

// Turns cells of the emulated screen into UTF-8 text and colours that a test can compare. Callers
// count rows and columns from 1, Video from 0, so each access subtracts one. RunIs builds on
// TextAt and compares text before attributes.
std::string ScreenText(const Video& video, int top, int bottom) {
  std::string out;
  for (int row = top; row <= bottom; ++row) {
    std::string line;
    for (int col = 0; col < kColumns; ++col) {
      line += static_cast<char>(video.CharAt(row - 1, col));
    }
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += Cp437ToUtf8(line) + "\n";
  }
  return out;
}

std::string TextAt(const Video& video, int row, int column, int length) {
  std::string bytes;
  for (int i = 0; i < length; ++i) {
    // A linear index lets a run continue on the next row: with 80 columns, row 1, column 80 is
    // cell 79 and the next is row 2, column 1.
    int cell = (row - 1) * kColumns + (column - 1) + i;
    if (cell >= video.Rows() * kColumns) {
      break;
    }
    bytes += static_cast<char>(video.CharAt(cell / kColumns, cell % kColumns));
  }
  return Cp437ToUtf8(bytes);
}

std::uint8_t AttrAt(const Video& video, int row, int column) {
  return video.AttrAt(row - 1, column - 1);
}

std::uint8_t Attr(int foreground, int background) {
  return AttributeOf(foreground, background);
}

::testing::AssertionResult RunIs(const Video& video, int row, int column, std::string_view text,
                                 std::uint8_t attribute) {
  // Count the glyphs of the UTF-8 text to know how many cells it covers.
  int cells = 0;
  for (char c : text) {
    // UTF-8 continuation bytes are 10xxxxxx, so "║" (E2 95 91) counts as one cell.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++cells;
    }
  }
  std::string shown = TextAt(video, row, column, cells);
  if (shown != text) {
    return ::testing::AssertionFailure() << "at row " << row << ", column " << column << ": \""
                                         << shown << "\", expected \"" << text << "\"";
  }
  // Needs no bounds check: a run cut short at the screen's end has already failed the text
  // comparison.
  for (int i = 0; i < cells; ++i) {
    int cell = (row - 1) * kColumns + (column - 1) + i;
    std::uint8_t got = video.AttrAt(cell / kColumns, cell % kColumns);
    if (got != attribute) {
      return ::testing::AssertionFailure()
             << "at row " << row << ", column " << column + i << ": attribute 0x" << std::hex
             << int{got} << ", expected 0x" << int{attribute};
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace twk::test
