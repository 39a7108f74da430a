// SPDX-License-Identifier: MIT
#include "lib/screen.h"

#include <algorithm>
#include <string>

namespace twk {

namespace {

// Draws framed boxes, scrolls and clears windows, and writes, saves and restores cells of the
// emulated PC's text screen. Positions counted from 1 become byte offsets, two bytes to a cell,
// for writes straight into video memory. DrawBox works out the geometry, then DrawFrame composes
// row strings that go through StoreAt to StoreCells. Scrolling and ClearToEol go by the cursor and
// the cell under it instead, so they depend on the active page.
struct BorderChars {
  unsigned char top_left, top, top_right, side, bottom_left, bottom_right;
};

// The values are line characters of code page 437. There is no separate bottom edge: DrawFrame
// repeats top for it. A negative style lands in the default, as 4 does.
BorderChars BorderOf(int style) {
  switch (style) {
    case 0:
      return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1:
      return {218, 196, 191, 179, 192, 217};
    case 2:
      return {201, 205, 187, 186, 200, 188};
    case 3:
      return {214, 196, 183, 186, 211, 189};
    default:
      return {213, 205, 184, 179, 212, 190};
  }
}

int LowByte(int value) {
  return value & 0xFF;
}

// Stores characters with one attribute from a signed offset into the video segment, as plain
// memory stores; the part before the segment is dropped.
void StoreCells(Pc& pc, long offset, std::string_view chars, std::uint8_t attribute) {
  // The skip counts bytes of finished cells: an offset of -4 with three characters drops the first
  // two cells and stores the third at 0.
  std::string cells;
  cells.reserve(chars.size() * 2);
  for (char c : chars) {
    cells += c;
    cells += static_cast<char>(attribute);
  }
  long skip = offset < 0 ? -offset : 0;
  if (skip >= static_cast<long>(cells.size())) {
    return;
  }
  pc.video.Store(static_cast<std::size_t>(offset + skip),
                 reinterpret_cast<const std::uint8_t*>(cells.data()) + skip,
                 cells.size() - static_cast<std::size_t>(skip));
}

// What one DrawBox call works out once for its row stores: the row width in cells and the byte
// offset at which the page begins.
struct BoxGeometry {
  int columns;
  long page_offset;
};

// With 80 columns, row 2, column 3 is byte (80 + 2) * 2 = 164 of the page. Columns are not
// clipped, so column -1 lands on the next-to-last cell of the row above.
void StoreAt(Pc& pc, const BoxGeometry& g, int row, int column, std::string_view chars,
             std::uint8_t attribute) {
  long offset = g.page_offset + (static_cast<long>(row - 1) * g.columns + (column - 1)) * 2;
  StoreCells(pc, offset, chars, attribute);
}

// l, t, r and b bound the inside. A width of 0 still draws the two sides; a negative one draws
// nothing.
void DrawFrame(Pc& pc, const BoxGeometry& g, int l, int t, int r, int b, std::string_view title,
               int style, bool shadow, std::uint8_t attribute, std::uint8_t shadow_attribute) {
  int width = r - l + 1;
  if (width < 0) {
    return;
  }
  BorderChars chars = BorderOf(style);
  auto w = static_cast<std::size_t>(width);
  std::string top_row =
      char(chars.top_left) + std::string(w, char(chars.top)) + char(chars.top_right);
  std::string middle_row = char(chars.side) + std::string(w, ' ') + char(chars.side);
  std::string bottom_row =
      char(chars.bottom_left) + std::string(w, char(chars.top)) + char(chars.bottom_right);
  if (style == 0) {
    middle_row = top_row;
  }
  // Brackets and title must leave at least one character of the edge: a title of six characters
  // needs a width of 9. A longer one is left out whole, not cut.
  if (!title.empty() && static_cast<int>(title.size()) + 2 < width) {
    top_row.replace(1, title.size() + 2, "[" + std::string(title) + "]");
  }
  const std::string shadow_pair(2, ' ');
  StoreAt(pc, g, t - 1, l - 1, top_row, attribute);
  for (int row = t; row <= b + 1; ++row) {
    if (shadow) {
      StoreAt(pc, g, row, l - 3, shadow_pair, shadow_attribute);
    }
    StoreAt(pc, g, row, l - 1, row <= b ? middle_row : bottom_row, attribute);
  }
  // The strip is as wide as the frame but begins two cells further left, so it ends two cells
  // short of the frame's right side.
  if (shadow) {
    StoreAt(pc, g, b + 2, l - 3, std::string(w + 2, ' '), shadow_attribute);
  }
}

void Scroll(Pc& pc, int left, int top, int right, int bottom, int lines, bool up) {
  left = LowByte(left);
  top = LowByte(top);
  right = LowByte(right);
  bottom = LowByte(bottom);
  lines = LowByte(lines);
  int page = pc.video.ActivePage();
  // ReadCharAttr reads the cell under the cursor, so the cursor has to go to the window's corner
  // before the fill is taken. The attribute is the high byte of the result.
  pc.video.SetCursor(top - 1, left - 1, page);
  auto fill = static_cast<std::uint8_t>(pc.video.ReadCharAttr(page) >> 8);
  if (up) {
    pc.video.ScrollUp(top - 1, left - 1, bottom - 1, right - 1, lines, fill, page);
  } else {
    pc.video.ScrollDown(top - 1, left - 1, bottom - 1, right - 1, lines, fill, page);
  }
}

}  // namespace

void DrawBox(Pc& pc, int left, int top, int right, int bottom, std::string_view title,
             int border_style, int options, int foreground, int background, int page) {
  left = LowByte(left);
  top = LowByte(top);
  right = LowByte(right);
  bottom = LowByte(bottom);
  foreground = LowByte(foreground);
  background = LowByte(background);
  options = LowByte(options);
  BoxGeometry g{pc.video.Columns() & 0xFF,
                pc.video.Monochrome()
                    ? 0L
                    : static_cast<long>(page) * static_cast<long>(pc.video.PageBytes())};
  auto attribute = AttributeOf(foreground, background);
  // Only the foreground's low four bits stay, which leaves the background black: the shadow's
  // blanks show as black cells.
  auto shadow_attribute = static_cast<std::uint8_t>(foreground & 15);
  // In the low byte, 1 grows without a shadow, 2 has a shadow and 3 does both.
  bool shadow = options > 1;
  // An inverted box must not reach the loop: with top 5 and bottom 3 the start row would be 4, and
  // --t would move away from 5 without end.
  if ((options & kBoxGrowing) == 0 || right < left || bottom < top) {
    DrawFrame(pc, g, left, top, right, bottom, title, border_style, shadow, attribute,
              shadow_attribute);
    return;
  }
  int h = (right - left) / 2;
  int v = (bottom - top) / 2;
  int l = left + h;
  int r = right - h;
  int t = top + v;
  int b = bottom - v;
  // Columns move by three and are clamped, rows by one. An inside of 16 to 65 starts as 40 to 41
  // and reaches both sides in eight steps. The body runs once even when the start already has full
  // size.
  do {
    if (l != left) {
      l = std::max(l - 3, left);
    }
    if (r != right) {
      r = std::min(r + 3, right);
    }
    if (t != top) {
      --t;
    }
    if (b != bottom) {
      ++b;
    }
    DrawFrame(pc, g, l, t, r, b, title, border_style, shadow, attribute, shadow_attribute);
  } while (l != left || r != right || t != top || b != bottom);
}

void DrawWindow(Pc& pc, const Window& window, std::string_view title, ColorPair frame,
                int border_style) {
  DrawBox(pc, window.left, window.top, window.right, window.bottom, title, border_style, 0,
          frame.foreground, frame.background, 0);
}

void ScrollUp(Pc& pc, const Window& window, int lines) {
  ScrollUp(pc, window.left, window.top, window.right, window.bottom, lines);
}

void ScrollDown(Pc& pc, const Window& window, int lines) {
  ScrollDown(pc, window.left, window.top, window.right, window.bottom, lines);
}

void ScrollUp(Pc& pc, int left, int top, int right, int bottom, int lines) {
  Scroll(pc, left, top, right, bottom, lines, true);
}

void ScrollDown(Pc& pc, int left, int top, int right, int bottom, int lines) {
  Scroll(pc, left, top, right, bottom, lines, false);
}

void ClearToEol(Pc& pc) {
  int page = pc.video.ActivePage();
  auto attribute = static_cast<std::uint8_t>(pc.video.ReadCharAttr(page) >> 8);
  // This column counts from 0, so at the start of an 80-column row the count below is 80, the
  // whole row.
  int column = pc.video.CursorColumn(page);
  pc.video.WriteCharAttr(' ', attribute, pc.video.Columns() - column, page);
}

// The attribute is read after each move, so rows of different colours keep their own.
void ClearRows(Pc& pc, int first_row, int last_row, int column) {
  for (int row = first_row; row <= last_row; ++row) {
    pc.console.Locate(row, column);
    ClearToEol(pc);
  }
}

void WriteAt(Pc& pc, std::string_view text, int row, int column, int attribute) {
  if (text.empty()) {
    return;
  }
  long offset = (static_cast<long>(row - 1) * pc.video.Columns() + (column - 1)) * 2;
  StoreCells(pc, offset, text, static_cast<std::uint8_t>(attribute & 0xFF));
}

ScreenSnapshot::ScreenSnapshot(Pc& pc)
    : pc_(pc),
      cells_(pc.video.PageBytes()),
      cursor_row_(pc.video.CursorRow()),
      cursor_column_(pc.video.CursorColumn()) {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    cells_[i] = pc.video.Peek(i);
  }
}

// Puts back as many bytes as the page had at construction, laid out for the screen size of that
// time. ShowKeys therefore redraws instead when the number of rows has changed.
void ScreenSnapshot::Restore() const {
  pc_.video.Store(0, cells_.data(), cells_.size());
  pc_.video.SetCursor(cursor_row_, cursor_column_);
}

// Unlike StoreCells, a start before video memory drops the whole write, not just the part in
// front.
void WriteCells(Pc& pc, int row, int column, std::span<const std::uint8_t> cells) {
  const long offset = (static_cast<long>(row - 1) * pc.video.Columns() + (column - 1)) * 2;
  if (offset >= 0 && !cells.empty()) {
    pc.video.Store(static_cast<std::size_t>(offset), cells.data(), cells.size());
  }
}

}  // namespace twk
