// SPDX-License-Identifier: MIT
#pragma once
// The text cursor and current colour of the programs' runtime: what PRINT, LOCATE and COLOR did.
//
// Rows and columns are 1-based here, as the programs use them. The print area is every row but
// the last (rows 1-24 of 25): a line end on row 24 scrolls rows 1-24 up one row. Row 25 is
// reached only with Locate.

#include <cstdint>
#include <string_view>

#include "platform/video.h"

namespace twk {

// The PC's sixteen text colours by number, as COLOR and DrawBox take them. A foreground of 16-31
// is the colour n - 16 blinking; backgrounds are 0-7.
namespace color {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGray = 7;
inline constexpr int kDarkGray = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
inline constexpr int kBlinking = 16;  // added to a foreground
}  // namespace color

// A foreground on a background, as the screens name the colours they write in.
struct ColorPair {
  int foreground;
  int background;
};

class Console {
 public:
  explicit Console(Video& video) : video_(video) {}

  void Locate(int row, int column);
  void Color(int foreground, int background);
  void Color(ColorPair pair) { Color(pair.foreground, pair.background); }
  // Clears the screen in the current colour and puts the cursor home.
  void Cls();

  // Writes the program's own text at the cursor in the current colour. Bytes 28-31 move the
  // cursor (29 is cursor left) instead of being shown; every other byte is shown as its glyph.
  void Print(std::string_view text) { Write(text, true); }
  // Writes the bytes at the cursor in the current colour, every byte as its glyph: for text that
  // came from files, where bytes 28-31 are characters and must not move the cursor.
  void PrintGlyphs(std::string_view text) { Write(text, false); }
  // Carriage return and line feed: column 1 of the next row, scrolling on the last print row.
  void LineEnd();
  void PrintLine(std::string_view text) {
    Print(text);
    LineEnd();
  }

  int Row() const { return row_; }
  int Column() const { return column_ > kColumns ? kColumns : column_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }
  // The attribute text is written in: foreground 16-31 blinks.
  std::uint8_t Attribute() const;

  // The cursor and the colour, kept over a redraw of the whole screen.
  struct Place {
    int row, column, foreground, background;
  };
  Place Save() const;
  void Restore(const Place& place);

 private:
  void Write(std::string_view text, bool cursor_controls);
  void Advance();
  void NextRow();
  void SyncCursor();
  int LastPrintRow() const { return video_.Rows() - 1; }

  Video& video_;
  int row_ = 1;
  int column_ = 1;  // kColumns + 1 after a write in the last column: the wrap is pending
  int foreground_ = 7;
  int background_ = 0;
};

// The attribute byte for a colour pair: bits 0-3 foreground, 4-6 background, 7 blink.
std::uint8_t AttributeOf(int foreground, int background);

}  // namespace twk
