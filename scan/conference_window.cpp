// SPDX-License-Identifier: MIT
// The conference window of the message lists: "All conferences" and each conference of the
// board with its count of messages in the view, a highlight bar to choose one.

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "lib/screen.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr int kLeft = 16;
constexpr int kRight = 65;
constexpr int kTop = 11;
// Rows 11 to 21 at most, the frame on rows 10 and 22; more in a taller terminal.
int MostRows(const Pc& pc) {
  return 11 + ExtraRows(pc);
}
constexpr std::size_t kNameWidth = 40;

// The line of a conference: its name and, right-aligned, its count; with marks, the mark and a
// blank before the name, which is cut by as much.
std::string WindowLine(const ConferenceLine& line, const ConferenceKeys& keys) {
  std::ostringstream out;
  out << ' ';
  std::size_t name_width = kNameWidth;
  if (keys.mark) {
    out << (line.number < 0 ? ' ' : keys.mark(line.number)) << ' ';
    name_width -= 2;
  }
  out << Fixed(line.name, name_width) << std::setw(kRight - kLeft - 1 - kNameWidth) << line.count
      << ' ';
  return out.str();
}

void ShowWindowKeys(Pc& pc, const ConferenceKeys& keys) {
  std::vector<KeyHelp> help{{"Up, Down, PgUp,", "move the bar"},
                            {"PgDn, Home, End", ""},
                            {"Enter", "its messages alone"}};
  if (keys.mark) {  // the board takes changes
    help.insert(help.end(), {{"+", "add it to the scan"},
                             {"-", "drop it from the scan"},
                             {"*", "add it, its last N again"},
                             {"U", "undo its waiting change"}});
  }
  if (keys.take) {  // a packet board's
    help.push_back({"E", "write a new message in it"});
  }
  help.insert(help.end(), {{"?, F1", "these keys"}, {"Esc", "back to the messages"}});
  ShowKeys(pc, help);
}

}  // namespace

std::optional<std::size_t> ChooseConference(Pc& pc, std::span<const ConferenceLine> lines,
                                            std::size_t start, const ConferenceKeys& keys) {
  const auto count = static_cast<std::int64_t>(lines.size());
  auto rows = [&] { return static_cast<int>(std::min<std::int64_t>(count, MostRows(pc))); };
  auto window = [&] { return Window{kLeft, kTop, kRight, kTop + rows() - 1}; };
  // The bar's line from 1, and the line on the window's first row.
  const auto selected = static_cast<std::int64_t>(start) + 1;
  BarPlace at{selected, std::clamp<std::int64_t>(selected - rows() / 2, 1,
                                                 std::max<std::int64_t>(1, count - rows() + 1))};
  const std::uint8_t text = AttributeOf(kTextColor.foreground, kTextColor.background);
  const std::uint8_t bar = AttributeOf(kBarColor.foreground, kBarColor.background);
  auto draw_lines = [&] {
    for (int row = 0; row < rows(); ++row) {
      std::int64_t n = at.top + row;
      WriteAt(pc, WindowLine(lines[static_cast<std::size_t>(n - 1)], keys), kTop + row, kLeft,
              n == at.selected ? bar : text);
    }
    WriteScrollMarks(pc, window(), at.top > 1, at.top + rows() - 1 < count);
  };
  DrawWindow(pc, window(), " Conferences ", kFrameColor);
  // A resize: the window of the new height, the bar on the same line.
  ScreenLayer layer(pc, [&] {
    at = FittedBar(at, count, rows());
    DrawWindow(pc, window(), " Conferences ", kFrameColor);
    draw_lines();
  });
  for (;;) {
    draw_lines();
    for (;;) {
      PcKey k = pc.keyboard.WaitKey();
      if (keys.key_taken) {
        keys.key_taken();
      }
      if (k == PcKey::Char(key::kEsc)) {
        return std::nullopt;
      }
      if (IsHelpKey(k)) {
        ShowWindowKeys(pc, keys);
        continue;
      }
      auto chosen = static_cast<std::size_t>(at.selected - 1);
      if (keys.take && keys.take(k, lines[chosen])) {
        DrawWindow(pc, window(), " Conferences ", kFrameColor);
        break;
      }
      if (k == PcKey::Char(key::kEnter) && lines[chosen].count > 0) {
        return chosen;
      }
      if (std::optional<BarPlace> moved = MovedBar(at, k, count, rows())) {
        at = *moved;
        break;
      }
    }
  }
}

}  // namespace twk
