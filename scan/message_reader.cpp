// SPDX-License-Identifier: MIT
// The message reader: two header lines, an empty line and the message's text chain, fourteen
// lines at a time inside the message list's frame.

#include <algorithm>
#include <iterator>
#include <tuple>

#include "formats/system_db.h"
#include "formats/system_records.h"
#include "lib/screen.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

constexpr int kTextTop = 9;
constexpr int kTextBottom = 22;
constexpr int kTextRows = kTextBottom - kTextTop + 1;

// The title on the frame's top line, between its corners at columns 1 and 80: the system name is
// cut so that the message number always shows.
std::string ReaderTitle(std::string_view system_name, std::string_view number) {
  constexpr std::size_t kWidth = 78;
  const std::string tail = " Message #" + std::string(number) + " ]" + std::string(4, '\xCD');
  std::size_t room = kWidth - std::min(kWidth, tail.size() + 2);
  return ("[ " + std::string(system_name.substr(0, room)) + tail).substr(0, kWidth);
}

// The line table, line 1 first: the header lines, an empty line, then the text chain as far as
// it holds (SystemRecords::MessageText).
std::vector<std::string> LoadMessage(Viewer& viewer, const MessageRecord& message) {
  std::vector<std::string> text = CurrentRecords(viewer).MessageText(message.text_link);
  std::vector<std::string> lines;
  lines.reserve(3 + text.size());
  lines.push_back("From: " + Padded(message.from, 40) + "Date: " + message.date);
  lines.push_back("To  : " + Padded(message.to, 40) + "Subj: " + message.subject);
  lines.emplace_back();
  std::move(text.begin(), text.end(), std::back_inserter(lines));
  return lines;
}

}  // namespace

void ReadMessage(Viewer& viewer, const MessageRecord& message, int option) {
  Pc& pc = viewer.pc;
  std::vector<std::string> lines = LoadMessage(viewer, message);
  // Blank lines at the end (code 32 only: a line of form feeds or tabs is text like any other)
  // are neither shown nor scrolled to; line 3 stops the search.
  auto last = static_cast<std::int64_t>(lines.size());
  while (last > 3 && IsBlankText(lines[static_cast<std::size_t>(last - 1)])) {
    --last;
  }
  auto line = [&](std::int64_t n) -> const std::string& {
    return lines[static_cast<std::size_t>(n - 1)];
  };

  const std::string title = ReaderTitle(CurrentSystem(viewer).name, TrimmedView(message.number));
  pc.console.Color(kFrameColor);
  ClearRows(pc, 8, 23, 1);
  const std::tuple<int, int, char> corners[] = {
      {7, 1, '\xC9'}, {7, 80, '\xBB'}, {24, 1, '\xC8'}, {24, 80, '\xBC'}};
  for (const auto& [row, column, corner] : corners) {
    pc.console.Locate(row, column);
    pc.console.Print(std::string(1, corner));
  }
  pc.console.Locate(7, 2);
  pc.console.PrintGlyphs(title);
  pc.console.Color(kTextColor);
  for (std::int64_t n = 1; n <= last && n <= kTextRows; ++n) {
    pc.console.Locate(kTextTop - 1 + static_cast<int>(n), 1);
    pc.console.PrintGlyphs(line(n));
  }
  if (option == 6) {
    // The view of all messages writes its title once more, and its colour stays in force for
    // the lines that scrolling brings in.
    pc.console.Color(kFrameColor);
    pc.console.Locate(7, 2);
    pc.console.PrintGlyphs(title);
  }

  std::int64_t top = 1;
  for (;;) {
    PcKey k = pc.keyboard.WaitKey();
    if (k == PcKey::Char(key::kEsc)) {
      return;
    }
    if (last <= kTextRows - 1) {
      continue;
    }
    bool up = k == PcKey::Extended(key::kUp);
    bool down = k == PcKey::Extended(key::kDown);
    std::int64_t wanted = top + (down ? 1 : 0) - (up ? 1 : 0);
    if (wanted < 1 || wanted + (kTextRows - 1) > last) {
      continue;
    }
    top = wanted;
    if (up) {
      ScrollDown(pc, 1, kTextTop, 80, kTextBottom, 1);
      pc.console.Locate(kTextTop, 1);
      pc.console.PrintGlyphs(line(top));
    } else if (down) {
      ScrollUp(pc, 1, kTextTop, 80, kTextBottom, 1);
      pc.console.Locate(kTextBottom, 1);
      pc.console.PrintGlyphs(line(top + kTextRows - 1));
    }
  }
}

}  // namespace twk
