// SPDX-License-Identifier: MIT
// EditField: one-line input at the text cursor with an animated block cursor, Backspace, Enter,
// Esc, a maximum length, a digit filter and masked echo.

#include <array>
#include <string>

#include "setup/setup_state.h"

namespace twk {

namespace {

// Left half block, blank, lower half block, blank, right half block, blank, upper half block,
// blank: the insertion point cycles through the four half blocks.
constexpr std::array<char, 8> kCursorFrames = {'\xDD', ' ', '\xDC', ' ', '\xDE', ' ', '\xDF', ' '};
// Eight frames in about half a second. The wait for each frame ends at once when a key comes, so
// the animation never delays a key.
constexpr int kFrameMs = 62;
constexpr char kCursorLeft = 29;

// Runs the cursor animation at the insertion point until a key is there, and takes it. The
// insertion point then shows the blank that ends a cycle, as it does between two cycles.
PcKey AnimateUntilKey(Pc& pc) {
  for (;;) {
    for (char frame : kCursorFrames) {
      pc.console.Print(std::string_view(&frame, 1));
      bool waiting = pc.keyboard.KeyWaiting(kFrameMs);
      pc.console.Print(std::string_view(&kCursorLeft, 1));
      if (waiting) {
        if (frame != ' ') {
          pc.console.Print(std::string{' ', kCursorLeft});
        }
        return *pc.keyboard.Inkey();
      }
    }
  }
}

// Characters a text field refuses, so that every value reads back as it was typed: the comma
// ends a value and a leading double quote starts a quoted one; control characters would break
// the line layout (a line feed ends the line, byte 26 ends the file); extended keys are cursor
// and function keys, not text.
bool RefusedInText(const PcKey& key) {
  return key.ch < 32 || key.ch == ',' || key.ch == '"';
}

}  // namespace

std::optional<std::string> EditField(Pc& pc, std::size_t max_length, bool digits_only,
                                     bool masked) {
  std::string text;
  for (;;) {
    PcKey key = AnimateUntilKey(pc);
    // The order of the tests matters: Esc, Backspace and Enter work in a full field, and a digit
    // field refuses other keys before it looks at the length.
    if (key.ch == key::kEsc) {
      return std::nullopt;
    }
    if (key.ch == key::kBackspace && text.empty()) {
      continue;
    }
    if (key.ch == key::kBackspace) {
      text.pop_back();
      pc.console.Print(std::string{' ', kCursorLeft, kCursorLeft});
      continue;
    }
    if (key.ch == key::kEnter) {
      return text;
    }
    if (digits_only ? !(key.ch >= '0' && key.ch <= '9') : RefusedInText(key)) {
      continue;
    }
    if (text.size() >= max_length) {
      continue;
    }
    text += static_cast<char>(key.ch);
    pc.console.Print(masked ? std::string_view("*") : std::string_view(&text.back(), 1));
  }
}

}  // namespace twk
