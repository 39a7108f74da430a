// SPDX-License-Identifier: MIT
#pragma once
// Screen routines of both programs: framed windows, window scrolling, clearing to the end of a
// row and direct video writes. Coordinates are 1-based; they work on the emulated PC's video
// memory exactly as the originals wrote it (a segment that runs past the last column continues on
// the next row; writes beyond video memory are dropped).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace twk {

inline constexpr int kBoxGrowing = 1;  // box options bit 0: the frame grows from the centre

// Draws a framed window whose inside is left..right, top..bottom (the frame lies one cell
// outside); the inside is cleared. Border style 0 blank, 1 single, 2 double, 3 double sides,
// 4 and above double top and bottom. Options above 1 add a shadow left of and below the frame.
// Foreground 16-31 blinks. Every argument counts by its low byte only: the original routine
// received 16-bit integers and read one byte of each, so 257 draws as 1 and the screens that pass
// such values look as they did.
void DrawBox(Pc& pc, int left, int top, int right, int bottom, std::string_view title,
             int border_style, int options, int foreground, int background, int page);
// The inside of a window (its frame lies one cell outside), 1-based.
struct Window {
  int left, top, right, bottom;
};
inline constexpr int kSingleBorder = 1;
inline constexpr int kDoubleBorder = 2;
// A window as both programs draw every one of theirs: DrawBox with no options on page 0, the
// frame in the given colours, a double border unless told otherwise.
void DrawWindow(Pc& pc, const Window& window, std::string_view title, ColorPair frame,
                int border_style = kDoubleBorder);

// Scroll the window's contents by `lines` rows (0 blanks it), filling with the attribute of the
// window's top-left cell. The hardware cursor is left at (top, left). Arguments are taken as
// their low bytes, as DrawBox's are.
void ScrollUp(Pc& pc, int left, int top, int right, int bottom, int lines);
void ScrollDown(Pc& pc, int left, int top, int right, int bottom, int lines);
void ScrollUp(Pc& pc, const Window& window, int lines);
void ScrollDown(Pc& pc, const Window& window, int lines);
// Blanks the cursor's row from the cursor on, in the attribute already under the cursor.
void ClearToEol(Pc& pc);
// For each row first..last: the text cursor to `column`, then ClearToEol.
void ClearRows(Pc& pc, int first_row, int last_row, int column);
// Writes the text into consecutive cells of page 0 from (row, column) with one attribute.
void WriteAt(Pc& pc, std::string_view text, int row, int column, int attribute);
// Writes cells of page 0 from (row, column): each a character byte and its attribute byte, as
// video memory holds them.
void WriteCells(Pc& pc, int row, int column, std::span<const std::uint8_t> cells);

// Page 0 and the cursor as they stand, to put back after a window over them (a frame moves the
// cursor).
class ScreenSnapshot {
 public:
  explicit ScreenSnapshot(Pc& pc);
  void Restore() const;

 private:
  Pc& pc_;
  std::vector<std::uint8_t> cells_;
  int cursor_row_;
  int cursor_column_;
};

}  // namespace twk
