// SPDX-License-Identifier: MIT
#pragma once
// Terminal input to PC keys. Pure: no terminal is touched, so the tests drive it directly.

#include <optional>

#include "platform/keyboard.h"

namespace twk {

// A key as curses delivers it: a function-key code (KEY_UP, ...) when `function_key` is set,
// otherwise a character. Keys with no PC meaning give nothing.
std::optional<PcKey> PcKeyOf(int code, bool function_key, bool utf8);

// The escape sequences that terminals such as tmux and PuTTY send for Home, End and the other
// editing keys under TERM=xterm but that terminfo may not list, with the curses key each means.
struct ExtraSequence {
  const char* sequence;
  int curses_key;
};
const ExtraSequence* ExtraSequences(int& count);

}  // namespace twk
