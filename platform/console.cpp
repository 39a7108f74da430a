// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <algorithm>

namespace twk {

// Keeps a 1-based cursor and a colour, and turns text into character and attribute writes on the
// Video. Write puts each byte at the cursor and steps the column, NextRow wraps or scrolls, and
// SyncCursor then shows the cursor at the resulting place. Colours are packed here into the
// attribute byte whenever something is drawn.
std::uint8_t AttributeOf(int foreground, int background) {
  // Foreground 30 on background 1 gives 0x10 | 0x0E | 0x80 = 0x9E, which is blinking yellow on
  // blue.
  return static_cast<std::uint8_t>(((background & 7) << 4) | (foreground & 15) |
                                   ((foreground & 16) ? 0x80 : 0));
}

std::uint8_t Console::Attribute() const {
  return AttributeOf(foreground_, background_);
}

void Console::Locate(int row, int column) {
  row_ = std::clamp(row, 1, video_.Rows());
  column_ = std::clamp(column, 1, kColumns);
  SyncCursor();
}

void Console::Color(int foreground, int background) {
  foreground_ = foreground & 31;
  background_ = background & 15;
}

void Console::Cls() {
  video_.SetCursor(0, 0);
  video_.WriteCharAttr(' ', Attribute(), video_.Rows() * kColumns);
  Locate(1, 1);
}

void Console::Write(std::string_view text, bool cursor_controls) {
  for (char c : text) {
    auto byte = static_cast<std::uint8_t>(c);
    // Without cursor controls every byte is switched on as 0, which has no case, so 28-31 are
    // shown too.
    switch (cursor_controls ? byte : 0) {
      case 28:  // cursor right
        column_ = std::min(column_ + 1, kColumns);
        continue;
      case 29:  // cursor left
        column_ = std::max(std::min(column_, kColumns) - 1, 1);
        continue;
      case 30:  // cursor up
        row_ = std::max(row_ - 1, 1);
        continue;
      case 31:  // cursor down
        row_ = std::min(row_ + 1, LastPrintRow());
        continue;
      default:
        break;
    }
    // The wrap is made only when one more byte is shown, so a LineEnd after an exactly full row
    // moves down one row, not two.
    if (column_ > kColumns) {
      NextRow();
    }
    video_.SetCursor(row_ - 1, column_ - 1);
    video_.WriteCharAttr(byte, Attribute(), 1);
    ++column_;
  }
  SyncCursor();
}

void Console::LineEnd() {
  NextRow();
  SyncCursor();
}

void Console::NextRow() {
  column_ = 1;
  const int last = LastPrintRow();
  if (row_ >= last) {
    // The print area scrolls in the current colour; the last row stays as it is.
    if (row_ == last) {
      video_.ScrollUp(0, 0, last - 1, kColumns - 1, 1, Attribute());
    }
    row_ = last;
  } else {
    ++row_;
  }
}

Console::Place Console::Save() const {
  return {row_, column_, foreground_, background_};
}

void Console::Restore(const Place& place) {
  row_ = std::clamp(place.row, 1, video_.Rows());
  // Not clamped, so that a pending wrap (kColumns + 1) survives Save and Restore.
  column_ = place.column;
  foreground_ = place.foreground;
  background_ = place.background;
  SyncCursor();
}

void Console::SyncCursor() {
  video_.SetCursor(row_ - 1, std::min(column_, kColumns) - 1);
}

}  // namespace twk
