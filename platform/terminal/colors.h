// SPDX-License-Identifier: MIT
#pragma once
// PC text attributes to terminal colours. Pure, so it can be tested without a terminal.

#include <cstdint>

namespace twk {

enum class ColorDepth { kNone, k8, k16 };

// A cell's look on a terminal: curses colour numbers (0-15), and the attributes that stand in
// for what the depth cannot show (bold for a bright foreground on 8 colours, reverse for a
// coloured background without colours).
struct TermColor {
  int foreground;
  int background;
  bool bold;
  bool blink;
  bool reverse;
};

TermColor TermColorOf(std::uint8_t attribute, ColorDepth depth);
// The colour pair number a depth uses for an attribute (0-127 for 16 colours, 0-63 for 8, 0
// without colours; pair 0 is set to black on black).
int PairOf(std::uint8_t attribute, ColorDepth depth);
// The ANSI SGR parameters that show the attribute at that depth, for text printed after exit.
const char* SgrOf(std::uint8_t attribute, ColorDepth depth, char* buffer, int size);

}  // namespace twk
