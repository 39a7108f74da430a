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
  return EditField(pc, FieldRules{max_length, accepts, masked});
}

std::optional<std::string> EditField(Pc& pc, const FieldRules& rules) {
  const Console::Place start = pc.console.Save();
  // The characters in view beside the cursor; a text that outgrows them is shown by its end.
  const std::size_t shown = rules.columns == 0 ? rules.max_length : rules.columns - 1;
  auto show_end = [&](const std::string& text) {
    pc.console.Locate(start.row, start.column);
    std::string_view end = std::string_view(text).substr(text.size() - shown);
    pc.console.Print(rules.masked ? std::string(shown, '*') : std::string(end));
  };
  std::string text(rules.initial.substr(0, rules.max_length));
  // The text as it stands, in the echo's colour from where typing started; the cursor after it.
  auto show = [&] {
    pc.console.Color(start.foreground, start.background);
    if (text.size() > shown) {
      show_end(text);
    } else {
      pc.console.Locate(start.row, start.column);
      pc.console.Print(rules.masked ? std::string(text.size(), '*') : text);
    }
  };
  if (!text.empty()) {
    show();
  }
  // A resize draws the screen again: the prompt's window below, then what was typed.
  ScreenLayer layer(pc, show);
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
      if (text.size() >= shown) {
        show_end(text);
      } else {
        pc.console.Print(std::string{' ', kCursorLeft, kCursorLeft});
      }
      continue;
    }
    if (key.ch == key::kEnter) {
      return text;
    }
    if (!rules.accepts(key.ch)) {
      continue;
    }
    if (text.size() >= rules.max_length ||
        (rules.fits != nullptr && !rules.fits(text + static_cast<char>(key.ch)))) {
      continue;
    }
    text += static_cast<char>(key.ch);
    if (text.size() > shown) {
      show_end(text);
    } else {
      pc.console.Print(rules.masked ? std::string_view("*") : std::string_view(&text.back(), 1));
    }
  }
}

}  // namespace twk
