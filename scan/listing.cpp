// SPDX-License-Identifier: MIT
// What the file views and the message views share: their frame and headings, the scroll marks,
// the notice of an empty view, the moves of pages and the search.

#include <algorithm>

#include "lib/field_editor.h"
#include "lib/screen.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

// Draws and steers the listings: a view keeps its top line or bar place, hands each key to a move
// function and redraws only when a new place comes back. BarList runs that loop itself, while
// ListingSearch keeps the last text and its hits from one search to the next. Search notices and
// the viewer's messages share the status row, each with its own flag, and go when the next key is
// reported. Code that waits for a key registers its drawing as a ScreenLayer for resizes.
constexpr int kHeadingRow = 9;
constexpr int kFirstScrolledRow = 11;
constexpr int kMarkColumn = 80;
constexpr std::uint8_t kMarkAttribute = 0x60;  // black on brown
constexpr Window kNoticeWindow{28, 14, 52, 15};
constexpr Window kSearchWindow{22, 15, 57, 15};
constexpr int kSearchInputColumn = 29;
constexpr std::size_t kSearchLength = 28;  // up to the window's last column, the cursor's

}  // namespace

std::string MonthSlashDay(std::string_view date) {
  // The start is capped at the length because substr throws beyond it. "12-20-26" gives "12/20",
  // and an empty date just "/".
  auto part = [&](std::size_t at) { return date.substr(std::min(at, date.size()), 2); };
  return std::string(part(0)) + "/" + std::string(part(3));
}

void DrawListingFrame(Pc& pc, std::string_view title) {
  DrawWindow(pc, {2, 8, 79, ListingBottom(pc)}, title, kFrameColor);
}

void WriteHeadings(Pc& pc, std::span<const Heading> headings) {
  for (const Heading& heading : headings) {
    pc.console.Locate(kHeadingRow, heading.column);
    pc.console.Print(heading.text);
  }
}

void WriteScrollMarks(Pc& pc, bool more_above, bool more_below) {
  WriteScrollMarks(pc, {kMarkColumn - 1, kFirstScrolledRow, kMarkColumn - 1, ListingBottom(pc)},
                   more_above, more_below);
}

void WriteScrollMarks(Pc& pc, const Window& window, bool more_above, bool more_below) {
  const std::uint8_t side = AttributeOf(kFrameColor.foreground, kFrameColor.background);
  const int column = window.right + 1;
  // The bottom mark goes first, so in a window of one row, where both fall on one cell, the upper
  // mark is what stays. With nothing more to show, the frame's own double line is put back.
  WriteAt(pc, more_below ? "\x19" : "\xBA", window.bottom, column,
          more_below ? kMarkAttribute : side);
  WriteAt(pc, more_above ? "\x18" : "\xBA", window.top, column, more_above ? kMarkAttribute : side);
}

void ShowNothingAvailable(Pc& pc, std::string_view text, int column) {
  auto draw = [&] {
    DrawWindow(pc, kNoticeWindow, "", kFrameColor, kSingleBorder);
    pc.console.Color(kTextColor);
    pc.console.Locate(14, column);
    pc.console.Print(text);
    pc.console.Locate(15, 29);
    pc.console.Print("Hit any key to continue");
  };
  draw();
  ScreenLayer layer(pc, draw);
  pc.keyboard.WaitKey();
}

std::optional<BarPlace> MovedBar(BarPlace at, PcKey key, std::int64_t count, int rows) {
  if (!key.IsExtended() || count < 1) {
    return std::nullopt;
  }
  const std::int64_t last_top = std::max<std::int64_t>(1, count - rows + 1);
  BarPlace to = at;
  switch (key.scan) {
    case key::kUp:
      --to.selected;
      break;
    case key::kDown:
      ++to.selected;
      break;
    case key::kPgUp:
      to = {at.selected - rows, at.top - rows};
      break;
    case key::kPgDn:
      to = {at.selected + rows, at.top + rows};
      break;
    case key::kHome:
      to = {1, 1};
      break;
    case key::kEnd:
      to = {count, last_top};
      break;
    default:
      return std::nullopt;
  }
  to.selected = std::clamp<std::int64_t>(to.selected, 1, count);
  to.top = std::clamp<std::int64_t>(to.top, 1, last_top);
  to.top = std::clamp<std::int64_t>(to.top, to.selected - rows + 1, to.selected);
  if (to == at) {
    return std::nullopt;
  }
  return to;
}

// Never changes the selected line, only the top. With 30 lines and the bar on 25, going from 20
// rows to 13 moves top 11 to 13; going back to 20 pulls it to 11, so no row stays empty. The lower
// limits of 1 keep the bounds in order for an empty list.
BarPlace FittedBar(BarPlace at, std::int64_t count, int rows) {
  std::int64_t top = std::min(at.top, std::max<std::int64_t>(1, count - rows + 1));
  top = std::clamp<std::int64_t>(top, std::max<std::int64_t>(1, at.selected - rows + 1),
                                 std::max<std::int64_t>(1, at.selected));
  return {at.selected, top};
}

std::optional<std::int64_t> MovedTop(std::int64_t top, PcKey key, std::int64_t count, int rows) {
  // The top line moves as a bar over the lines that can be on top would, a page being the
  // window's height.
  const std::int64_t last_top = std::max<std::int64_t>(1, count - rows + 1);
  std::optional<BarPlace> moved = MovedBar({top, top}, key, last_top, rows);
  // MovedBar fits its own top as well and can answer a changed place whose line is the same, so
  // the line is compared here too. With 30 lines and 13 rows, PgDn goes from 1 to 14 to 18, then
  // nowhere.
  if (!moved || moved->selected == top) {
    return std::nullopt;
  }
  return moved->selected;
}

std::optional<TextFinder> ListingSearch::Ask() {
  auto draw = [&] {
    DrawWindow(pc_, kSearchWindow, "", kFrameColor);
    pc_.console.Color(kEmphasisColor);
    pc_.console.Locate(kSearchWindow.top, kSearchWindow.left + 1);
    pc_.console.Print("Find:");
  };
  draw();
  ScreenLayer layer(pc_, draw);
  // Drawing the box leaves its own colour and cursor place, so both are set after it, just before
  // the input.
  pc_.console.Color(kTextColor);
  pc_.console.Locate(kSearchWindow.top, kSearchInputColumn);
  std::optional<std::string> typed = EditField(pc_, kSearchLength, IsTextKey, false);
  if (!typed) {
    return std::nullopt;
  }
  // An empty entry keeps the last text, which repeats that search; with no earlier text there is
  // nothing to find.
  if (!typed->empty()) {
    last_ = *typed;
  }
  if (last_.empty()) {
    return std::nullopt;
  }
  return TextFinder(last_);
}

const std::vector<bool>& ListingSearch::Holding(const TextFinder& finder,
                                                const std::function<std::vector<bool>()>& find) {
  // The hits are kept by text alone, so one ListingSearch must serve one set of records. The text
  // is stored after find() returns, so a find that throws leaves the old pair matching.
  if (held_text_ != finder.text()) {
    held_ = find();
    held_text_ = finder.text();
  }
  return held_;
}

std::optional<std::int64_t> ListingSearch::Next(std::int64_t current, std::int64_t count,
                                                const std::function<bool(std::int64_t)>& holds) {
  for (std::int64_t step = 1; step <= count; ++step) {
    std::int64_t n = (current - 1 + step) % count + 1;
    if (holds(n)) {
      return n;
    }
  }
  said_not_found_ = true;
  WriteAt(pc_, "Not found: " + last_, StatusRow(pc_), 2,
          AttributeOf(kEmphasisColor.foreground, kEmphasisColor.background));
  return std::nullopt;
}

void ShowKeys(Pc& pc, std::span<const KeyHelp> keys) {
  ShowKeys(pc, keys, {kFrameColor, kEmphasisColor, kTextColor});
}

int BarList::Rows() const {
  return ListingBottom(pc_) - kListTop + 1;
}

void BarList::DrawList(const std::string& title, int count_column, std::string_view counted,
                       std::span<const Heading> headings) {
  DrawListFrame(title, count_column, counted, headings);
  DrawRows();
}

void BarList::DrawListFrame(const std::string& title, int count_column, std::string_view counted,
                            std::span<const Heading> headings) {
  DrawListingFrame(pc_, title);
  pc_.console.Color(kTextColor);
  pc_.console.Locate(8, count_column);
  // Six blanks in front and the last six characters kept right-align the number, so 42 follows
  // four blanks.
  std::string count = "      " + std::to_string(Count());
  pc_.console.Print("[ " + count.substr(count.size() - 6) + " ] " + std::string(counted));
  WriteHeadings(pc_, headings);
}

void BarList::DrawRows() {
  const std::uint8_t text = AttributeOf(kTextColor.foreground, kTextColor.background);
  const std::uint8_t bar = AttributeOf(kBarColor.foreground, kBarColor.background);
  // Runs over every row of the window, not just the entries, so rows below a list that became
  // shorter are blanked.
  for (int row = kListTop; row <= ListingBottom(pc_); ++row) {
    std::int64_t n = at_.top + (row - kListTop);
    WriteAt(pc_, n <= Count() ? EntryLine(n) : std::string(78, ' '), row, 2,
            n == at_.selected ? bar : text);
  }
  WriteScrollMarks(pc_, at_.top > 1, at_.top + Rows() - 1 < Count());
}

bool BarList::Refit() {
  if (Count() == 0) {
    return false;
  }
  const bool status = viewer_.status_shown;
  // Entries may have gone since the last drawing. The bar is brought back onto the last one first,
  // because FittedBar leaves the selected line as it is.
  at_.selected = std::min(at_.selected, Count());
  at_ = FittedBar(at_, Count(), Rows());
  Draw();
  // Puts the flag back as it was before Draw, so a message in view is still cleared by the next
  // key.
  viewer_.status_shown = status;
  return true;
}

void BarList::RunKeys(std::span<const KeyHelp> help) {
  Draw();
  ScreenLayer layer(pc_, [&] {
    at_ = FittedBar(at_, Count(), Rows());
    Draw();
  });
  for (;;) {
    PcKey k = pc_.keyboard.WaitKey();
    // Cleared before the key is handled, so that a message Take writes stays until the following
    // key.
    TakeStatusLine(viewer_);
    if (k == PcKey::Char(key::kEsc)) {
      return;
    }
    if (IsHelpKey(k)) {
      ShowKeys(pc_, help);
    } else if (std::optional<BarPlace> moved = MovedBar(at_, k, Count(), Rows())) {
      at_ = *moved;
      DrawRows();
    } else if (!Take(k)) {
      return;
    }
  }
}

void ShowStatusLine(Viewer& viewer, std::string_view text) {
  // 78 characters fill columns 2 to 79. The text is kept in the viewer so that the line can be
  // drawn again later.
  viewer.status_text = text.substr(0, 78);
  viewer.status_shown = true;
  RedrawStatusLine(viewer);
}

void RedrawStatusLine(Viewer& viewer) {
  if (viewer.status_shown) {
    const int row = StatusRow(viewer.pc);
    ClearRows(viewer.pc, row, row, 1);
    WriteAt(viewer.pc, viewer.status_text, row, 2,
            AttributeOf(kEmphasisColor.foreground, kEmphasisColor.background));
  }
}

void TakeStatusLine(Viewer& viewer) {
  // Without a message in view the row is left alone, whatever it shows.
  if (viewer.status_shown) {
    viewer.status_shown = false;
    ClearRows(viewer.pc, StatusRow(viewer.pc), StatusRow(viewer.pc), 1);
  }
}

void ListingSearch::KeyTaken() {
  if (said_not_found_) {
    said_not_found_ = false;
    ClearRows(pc_, StatusRow(pc_), StatusRow(pc_), 1);
  }
}

}  // namespace twk
