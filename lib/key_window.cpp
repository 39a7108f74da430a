// SPDX-License-Identifier: MIT
#include "lib/key_window.h"

#include <string>
#include <vector>

#include "platform/text_field.h"

namespace twk {

bool IsHelpKey(PcKey k) {
  return k == PcKey::Char('?') || k == PcKey::Extended(key::kF1);
}

void ShowKeys(Pc& pc, std::span<const KeyHelp> keys, const KeyWindowColors& colors) {
  constexpr int kLeft = 16;
  constexpr int kRight = 65;
  constexpr std::size_t kKeysWidth = 18;
  const int rows = static_cast<int>(keys.size());
  const int top = 13 - rows / 2;
  // What the window covers comes back as it was.
  const int mode_rows = pc.video.Rows();
  const ScreenSnapshot saved(pc);
  auto draw = [&] {
    DrawWindow(pc, {kLeft, top, kRight, top + rows - 1}, " Keys ", colors.frame);
    for (int row = 0; row < rows; ++row) {
      const KeyHelp& help = keys[static_cast<std::size_t>(row)];
      WriteAt(pc, " " + Fixed(help.keys, kKeysWidth), top + row, kLeft,
              AttributeOf(colors.keys.foreground, colors.keys.background));
      WriteAt(pc, Fixed(help.does, kRight - kLeft + 1 - kKeysWidth - 1), top + row,
              kLeft + 1 + static_cast<int>(kKeysWidth),
              AttributeOf(colors.does.foreground, colors.does.background));
    }
  };
  {
    ScreenLayer layer(pc, draw);
    draw();
    pc.keyboard.WaitKey();
  }
  if (pc.video.Rows() != mode_rows) {
    // The terminal changed size meanwhile: the screens below draw themselves at the new one.
    pc.Redraw();
    return;
  }
  saved.Restore();
}

}  // namespace twk
