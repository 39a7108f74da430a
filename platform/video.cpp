// SPDX-License-Identifier: MIT
#include "platform/video.h"

#include <algorithm>

namespace twk {

// Sizing goes through SetRows, so memory_ is filled before any service can index it; no hook is
// set yet, so this first change only raises the generation to 1.
Video::Video() {
  SetRows(kRows);
}

void Video::SetRows(int rows) {
  // Fewer than 25 rows still gives 25, so the cell arithmetic below never sees zero or a negative.
  rows_ = std::clamp(rows, kRows, kMaxRows);
  const auto cells = static_cast<std::size_t>(rows_ * columns_ * 2);
  // Rounds up to whole steps of 4096: 25 rows need 4000 bytes and get 4096, 50 rows need 8000 and
  // get 8192.
  page_bytes_ = (cells + kPageBytes - 1) / kPageBytes * kPageBytes;
  // A fresh screen is blank in light grey on black, as the PC starts in text mode.
  memory_.assign(page_bytes_ * kPages, 0);
  for (std::size_t i = 0; i < memory_.size(); i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = 0x07;
  }
  cursor_.fill({});
  Changed();
}

// Keeps the cursor on the screen, so the offsets built from it stay inside its page. Memory is
// untouched, so no change is reported.
void Video::SetCursor(int row, int column, int page) {
  cursor_[Clamp(page)] = {std::clamp(row, 0, rows_ - 1), std::clamp(column, 0, columns_ - 1)};
}

// Only the page is checked. At 25 rows, row 1, column 2 of page 1 is 4096 + 82 * 2 = 4260; column
// 80 would land on the next row's first cell.
std::size_t Video::CellOffset(int row, int column, int page) const {
  return static_cast<std::size_t>(Clamp(page)) * page_bytes_ +
         static_cast<std::size_t>((row * columns_ + column) * 2);
}

std::uint16_t Video::ReadCharAttr(int page) const {
  const Cursor& c = cursor_[Clamp(page)];
  std::size_t at = CellOffset(c.row, c.column, page);
  return static_cast<std::uint16_t>(Peek(at) | (Peek(at + 1) << 8));
}

void Video::WriteCharAttr(std::uint8_t ch, std::uint8_t attr, int count, int page) {
  const Cursor& c = cursor_[Clamp(page)];
  std::size_t at = CellOffset(c.row, c.column, page);
  // The BIOS stays within the page: a count past its end is cut there.
  std::size_t page_end = static_cast<std::size_t>(Clamp(page) + 1) * page_bytes_;
  // A long run wraps onto the following rows, and may fill the bytes between the last row and the
  // page's end.
  for (int i = 0; i < count && at + 1 < page_end; ++i, at += 2) {
    memory_[at] = ch;
    memory_[at + 1] = attr;
  }
  Changed();
}

void Video::ScrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t fill,
                     int page) {
  ScrollWindow(top, left, bottom, right, lines, fill, page, true);
}

void Video::ScrollDown(int top, int left, int bottom, int right, int lines, std::uint8_t fill,
                       int page) {
  ScrollWindow(top, left, bottom, right, lines, fill, page, false);
}

void Video::ScrollWindow(int top, int left, int bottom, int right, int lines, std::uint8_t fill,
                         int page, bool up) {
  // Clamp to the screen and ignore inverted windows, as a defensive BIOS does.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, columns_ - 1);
  if (top > bottom || left > right || lines < 0) {
    return;
  }
  int height = bottom - top + 1;
  // With lines equal to the height the copy loops below do nothing and every row is blanked.
  if (lines == 0 || lines > height) {
    lines = height;
  }
  auto copy_row = [&](int from, int to) {
    std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(CellOffset(from, left, page)),
                (right - left + 1) * 2,
                memory_.begin() + static_cast<std::ptrdiff_t>(CellOffset(to, left, page)));
  };
  auto blank_row = [&](int row) {
    std::size_t at = CellOffset(row, left, page);
    for (int col = left; col <= right; ++col, at += 2) {
      memory_[at] = ' ';
      memory_[at + 1] = fill;
    }
  };
  if (up) {
    for (int row = top; row + lines <= bottom; ++row) {
      copy_row(row + lines, row);
    }
    for (int row = bottom - lines + 1; row <= bottom; ++row) {
      blank_row(row);
    }
  } else {
    // Bottom row first, for the same reason in the other direction.
    for (int row = bottom; row - lines >= top; --row) {
      copy_row(row - lines, row);
    }
    for (int row = top; row < top + lines; ++row) {
      blank_row(row);
    }
  }
  Changed();
}

void Video::Poke(std::size_t offset, std::uint8_t value) {
  if (offset < memory_.size()) {
    memory_[offset] = value;
    Changed();
  }
}

void Video::Store(std::size_t offset, const std::uint8_t* bytes, std::size_t count) {
  if (offset >= memory_.size()) {
    return;
  }
  // The early return keeps this subtraction from wrapping below zero.
  std::copy_n(bytes, std::min(count, memory_.size() - offset),
              memory_.begin() + static_cast<std::ptrdiff_t>(offset));
  Changed();
}

std::uint8_t Video::Peek(std::size_t offset) const {
  return offset < memory_.size() ? memory_[offset] : 0xFF;
}

std::uint8_t Video::CharAt(int row, int column, int page) const {
  return Peek(CellOffset(row, column, page));
}

std::uint8_t Video::AttrAt(int row, int column, int page) const {
  return Peek(CellOffset(row, column, page) + 1);
}

void Video::Changed() {
  // Counted before the hook runs, so a hook that asks for Generation() gets the new number.
  ++generation_;
  if (on_change_) {
    on_change_();
  }
}

}  // namespace twk
