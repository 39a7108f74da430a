// SPDX-License-Identifier: MIT
#include "platform/terminal/colors.h"

#include <cstdio>

namespace twk {

namespace {
// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in curses/ANSI numbers.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

// Bits 0-3 are the foreground, bits 4-6 the background and bit 7 is blink. The table reorders only
// the low three colour bits; the bright bit is added back as 8 or becomes bold. 0x1E gives 11 on 4
// with 16 colours, and bold 3 on 4 with 8.
TermColor TermColorOf(std::uint8_t attribute, ColorDepth depth) {
  int fg = attribute & 15;
  int bg = (attribute >> 4) & 7;
  bool blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColorDepth::k16:
      return {kAnsiOf[fg & 7] + (fg & 8), kAnsiOf[bg], false, blink, false};
    case ColorDepth::k8:
      return {kAnsiOf[fg & 7], kAnsiOf[bg], (fg & 8) != 0, blink, false};
    case ColorDepth::kNone:
      break;
  }
  return {7, 0, (fg & 8) != 0, blink, bg != 0};
}

// Pairs are numbered in PC order, and blink takes no part: 0x1E is pair 30 with 16 colours and 14
// with 8, where bright and dim foregrounds share a pair.
int PairOf(std::uint8_t attribute, ColorDepth depth) {
  int fg = attribute & 15;
  int bg = (attribute >> 4) & 7;
  switch (depth) {
    case ColorDepth::k16:
      return bg * 16 + fg;
    case ColorDepth::k8:
      return bg * 8 + (fg & 7);
    case ColorDepth::kNone:
      break;
  }
  return 0;
}

const char* SgrOf(std::uint8_t attribute, ColorDepth depth, char* buffer, int size) {
  TermColor c = TermColorOf(attribute, depth);
  if (depth == ColorDepth::kNone) {
    std::snprintf(buffer, static_cast<std::size_t>(size), "0%s%s%s", c.bold ? ";1" : "",
                  c.blink ? ";5" : "", c.reverse ? ";7" : "");
    return buffer;
  }
  // Colours 0-7 become 30-37 and 8-15 become 90-97, so 11 gives 93.
  int fg = c.foreground < 8 ? 30 + c.foreground : 90 + c.foreground - 8;
  std::snprintf(buffer, static_cast<std::size_t>(size), "0;%d;%d%s%s", fg, 40 + c.background,
                c.bold ? ";1" : "", c.blink ? ";5" : "");
  return buffer;
}

}  // namespace twk
