// SPDX-License-Identifier: MIT
#pragma once
// The key window of both programs: "?" or F1 on a screen opens a window naming the screen's keys
// over the middle of the screen; any key closes it and the screen is as it was.

#include <span>
#include <string_view>

#include "lib/screen.h"
#include "platform/pc.h"

namespace twk {

// The keys of a screen, as its key window names them: the keys, and what they do.
struct KeyHelp {
  std::string_view keys;
  std::string_view does;
};

// The colours of the key window: its frame, the keys, what they do.
struct KeyWindowColors {
  ColorPair frame;
  ColorPair keys;
  ColorPair does;
};

// "?" and F1: the key window.
bool IsHelpKey(PcKey k);
// The window naming the screen's keys until any key; then the screen is as it was, to the cell
// and the cursor.
void ShowKeys(Pc& pc, std::span<const KeyHelp> keys, const KeyWindowColors& colors);

}  // namespace twk
