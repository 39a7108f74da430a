// SPDX-License-Identifier: MIT
#include "lib/field_editor.h"

#include <array>
#include <string_view>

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

}  // namespace

bool IsDigitKey(std::uint8_t ch) {
  return ch >= '0' && ch <= '9';
}

bool IsTextKey(std::uint8_t ch) {
  return ch >= 32;
}

std::optional<std::string> EditField(Pc& pc, std::size_t max_length, FieldFilter accepts,
                                     bool masked) {
  std::string text;
  for (;;) {
    PcKey key = AnimateUntilKey(pc);
    // The order of the tests matters: Esc, Backspace and Enter work in a full field, and a
    // filtered field refuses other keys before it looks at the length.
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
    if (!accepts(key.ch)) {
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
