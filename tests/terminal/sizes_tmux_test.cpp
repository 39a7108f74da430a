// SPDX-License-Identifier: MIT
// Both built programs in real terminals of every size under tmux: each screen read at 80x24,
// 80x25, 120x40 and 200x60 under xterm-256color and linux; resizes while the reader, a list and
// a field stand; the notice of a terminal too small and its keys; a board's ANSI art in the
// reader and in its screens as its callers saw it.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/headless/scratch_dir.h"
#include "tests/support/packet_fixtures.h"
#include "tests/support/system_fixture.h"
#include "tests/terminal/tmux_session.h"

namespace twk::test {
namespace {

// One system of 60 files and 60 messages to the user, message 1 of 50 lines.
void WriteDatabase(const ScratchDir& dir) {
  dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\nFIFTH\r\n");
  dir.Write("twk.dt2", "ALPHANET BBS\r\n555-0100\r\n 5 \r\n2400\r\n");
  Dos dos(dir.path());
  FixtureSystem alpha;
  alpha.files = NumberedFiles(60);
  alpha.messages = NumberedMessages(60);
  alpha.messages[0].text.clear();
  for (int k = 1; k <= 50; ++k) {
    alpha.messages[0].text.push_back("Text line " + std::to_string(k));
  }
  WriteSystem(dos, alpha);
}

std::vector<std::string> Rows(TmuxSession& tmux) {
  std::vector<std::string> rows;
  std::istringstream lines(tmux.Capture());
  for (std::string line; std::getline(lines, line);) {
    rows.push_back(line);
  }
  return rows;
}

// The pane's row (from 1) that holds the text, 0 for none.
int RowOf(TmuxSession& tmux, std::string_view text) {
  std::vector<std::string> rows = Rows(tmux);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].find(text) != std::string::npos) {
      return static_cast<int>(r) + 1;
    }
  }
  return 0;
}

void Press(TmuxSession& tmux, const std::string& key, std::string_view shows) {
  tmux.SendKeys(key);
  ASSERT_TRUE(tmux.WaitFor(shows)) << "after " << key << ", waiting for \"" << shows << "\"\n"
                                   << tmux.Capture();
}

// Polls until the text shows on the row.
::testing::AssertionResult ShowsOn(TmuxSession& tmux, std::string_view text, int row) {
  if (PollUntil([&] { return RowOf(tmux, text) == row; })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "\"" << text << "\" not on row " << row << "\n"
                                       << tmux.Capture();
}

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{80, 24}, {80, 25}, {120, 40}, {200, 60}};

// The screens' rows in the pane: at 80x24 every row of a screen is one up, its row 1 (blank)
// not shown; in taller terminals the lists and the reader reach down to the last rows.
int PaneRow(const Size& size, int row_at_80x25) {
  return size.height == 24 ? row_at_80x25 - 1 : row_at_80x25;
}

TEST(SizesInTerminalTest, EveryViewerScreenInEverySize) {
  for (const char* term : {"xterm-256color", "linux"}) {
    for (const Size& size : kSizes) {
      SCOPED_TRACE(std::string(term) + " " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      ScratchDir dir;
      WriteDatabase(dir);
      TmuxSession tmux(dir.path(), kScan, term, size.width, size.height);
      const int extra = size.height > 25 ? size.height - 25 : 0;
      ASSERT_TRUE(tmux.WaitFor("ALPHANET BBS")) << tmux.Capture();
      EXPECT_TRUE(ShowsOn(tmux, "T a r n w i c k", PaneRow(size, 2)));
      EXPECT_TRUE(ShowsOn(tmux, "Systems", PaneRow(size, 7)));
      Press(tmux, "Enter", "(7) Display Statistics");
      EXPECT_TRUE(ShowsOn(tmux, "(7) Display Statistics", PaneRow(size, 19)));
      Press(tmux, "2 Enter", "Available Files");
      // The listing's frame ends on the last row but one; its last file row above it.
      char file[16];
      std::snprintf(file, sizeof file, "FILE%04d", 13 + extra);
      EXPECT_TRUE(ShowsOn(tmux, file, PaneRow(size, 23 + extra)));
      Press(tmux, "Escape", "(7) Display Statistics");
      Press(tmux, "6 Enter", "Available Messages");
      EXPECT_TRUE(
          ShowsOn(tmux, "Subject " + std::to_string(13 + extra), PaneRow(size, 23 + extra)));
      Press(tmux, "Enter", "Message #1");
      EXPECT_TRUE(
          ShowsOn(tmux, "Text line " + std::to_string(11 + extra), PaneRow(size, 22 + extra)));
      Press(tmux, "End", "Text line 50");
      EXPECT_TRUE(ShowsOn(tmux, "Text line 50", PaneRow(size, 22 + extra)));
      Press(tmux, "Escape", "Available Messages");
      Press(tmux, "/", "Find:");
      Press(tmux, "S u b j e c t Space 4 0 Enter", "Subject 40");
      Press(tmux, "Escape", "(7) Display Statistics");
      Press(tmux, "7 Enter", "Total Connections");
      EXPECT_TRUE(ShowsOn(tmux, "Total Connections", PaneRow(size, 24)));
      Press(tmux, "x", "(7) Display Statistics");
      Press(tmux, "Escape", "Systems");
      Press(tmux, "Escape", "Thank you for using Tarnwick");
      EXPECT_EQ(tmux.WaitForExit(), 0);
    }
  }
}

TEST(SizesInTerminalTest, EverySystemManagerScreenInEverySize) {
  for (const char* term : {"xterm-256color", "linux"}) {
    for (const Size& size : kSizes) {
      SCOPED_TRACE(std::string(term) + " " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      ScratchDir dir;
      WriteDatabase(dir);
      TmuxSession tmux(dir.path(), kSetup, term, size.width, size.height);
      ASSERT_TRUE(tmux.WaitFor("ALPHANET BBS")) << tmux.Capture();
      EXPECT_TRUE(ShowsOn(tmux, "[ESC]: Save & Exit", PaneRow(size, 24)));
      EXPECT_TRUE(ShowsOn(tmux, "Dialing Directory", PaneRow(size, 7)));
      Press(tmux, "a", "Name");
      Press(tmux, "N E W", "NEW");
      tmux.SendKeys("Escape");
      ASSERT_TRUE(tmux.WaitUntilGone("[ Name ]")) << tmux.Capture();
      Press(tmux, "e", "Entry to Edit");
      Press(tmux, "1 Enter", "ALPHANET BBS");
      EXPECT_TRUE(ShowsOn(tmux, "[ Name ]", PaneRow(size, 12)));
      tmux.SendKeys("Escape");
      ASSERT_TRUE(tmux.WaitUntilGone("[ Name ]")) << tmux.Capture();
      Press(tmux, "c", "User Parameters");
      EXPECT_TRUE(ShowsOn(tmux, "Dialing Time", PaneRow(size, 14)));
      Press(tmux, "c", "First Name ]");
      tmux.SendKeys("Escape");
      ASSERT_TRUE(tmux.WaitUntilGone("First Name ]")) << tmux.Capture();
      Press(tmux, "d", "[A]: Add Entry");
      tmux.SendKeys("Escape");
      EXPECT_EQ(tmux.WaitForExit(), 0);
    }
  }
}

// 80x25 to 120x40 and back while the reader, a list and a field stand: the screen is drawn
// again at once at each size, with the same top line, bar and typed text, and goes on.
TEST(SizesInTerminalTest, AResizeRedrawsTheReaderAListAndAField) {
  ScratchDir dir;
  WriteDatabase(dir);
  TmuxSession tmux(dir.path(), kScan);
  ASSERT_TRUE(tmux.WaitFor("ALPHANET BBS")) << tmux.Capture();
  Press(tmux, "Enter", "(7) Display Statistics");
  Press(tmux, "6 Enter", "Available Messages");
  // The list: the bar on entry 20, low in the window.
  tmux.SendKeys(
      "Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down "
      "Down Down Down");
  ASSERT_TRUE(ShowsOn(tmux, "Subject 20", 23));
  const std::string list = tmux.Capture();
  tmux.Resize(120, 40);
  EXPECT_TRUE(ShowsOn(tmux, "Subject 35", 38));
  EXPECT_TRUE(ShowsOn(tmux, "Subject 20", 23));
  tmux.Resize(80, 25);
  EXPECT_TRUE(ShowsOn(tmux, "Subject 8 ", 11));
  EXPECT_TRUE(PollUntil([&] { return tmux.Capture() == list; })) << tmux.Capture();
  // The reader, scrolled ten lines.
  Press(tmux, "Home", "Subject 1 ");
  Press(tmux, "Enter", "Message #1");
  tmux.SendKeys("Down Down Down Down Down Down Down Down Down Down");
  ASSERT_TRUE(ShowsOn(tmux, "Text line 8", 9));
  const std::string reader = tmux.Capture();
  tmux.Resize(120, 40);
  EXPECT_TRUE(ShowsOn(tmux, "Text line 36", 37));
  EXPECT_TRUE(ShowsOn(tmux, "Text line 8", 9));
  tmux.Resize(80, 25);
  EXPECT_TRUE(ShowsOn(tmux, "Text line 21", 22));
  EXPECT_TRUE(PollUntil([&] { return tmux.Capture() == reader; })) << tmux.Capture();
  Press(tmux, "Down", "Text line 22");
  // A field: the search text half typed, then finished after two resizes.
  Press(tmux, "Escape", "Available Messages");
  Press(tmux, "/", "Find:");
  Press(tmux, "S u b j", "Find: Subj");
  tmux.Resize(120, 40);
  EXPECT_TRUE(ShowsOn(tmux, "Subject 28", 38));
  EXPECT_TRUE(ShowsOn(tmux, "Find: Subj", 15));
  tmux.Resize(80, 25);
  EXPECT_TRUE(ShowsOn(tmux, "Subject 13", 23));
  EXPECT_TRUE(ShowsOn(tmux, "Find: Subj", 15));
  tmux.SendKeys("e c t Space 5 5 Enter");
  EXPECT_TRUE(ShowsOn(tmux, "Subject 55", 23));
}

// Below 80x24 the notice says the size needed and the size there is; keys do nothing there but
// Esc and q, which end the program with status 2, and a program started too small begins once
// the terminal is large enough.
TEST(SizesInTerminalTest, TheNoticeOfATerminalTooSmallAndItsKeys) {
  {
    ScratchDir dir;
    WriteDatabase(dir);
    TmuxSession tmux(dir.path(), kScan + " 2>err.txt", "linux", 79, 24);
    ASSERT_TRUE(tmux.WaitFor("at least 80x24; this one is 79x24")) << tmux.Capture();
    tmux.SendKeys("Enter");
    tmux.Resize(80, 24);
    ASSERT_TRUE(tmux.WaitFor("ALPHANET BBS")) << tmux.Capture();
    EXPECT_EQ(RowOf(tmux, "Thank you"), 0);  // the Enter was not taken
    tmux.Resize(60, 20);
    ASSERT_TRUE(tmux.WaitFor("60x20. Enlarge")) << tmux.Capture();
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 2);
    EXPECT_EQ(dir.Read("err.txt"),
              "twkscan: ended in a terminal of 60x20, smaller than the 80x24 the screens need\n");
  }
  {
    ScratchDir dir;
    WriteDatabase(dir);
    TmuxSession tmux(dir.path(), kSetup, "xterm-256color", 80, 23);
    ASSERT_TRUE(tmux.WaitFor("this one is 80x23")) << tmux.Capture();
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 2);
    EXPECT_EQ(dir.Read("twk.dt2"), "ALPHANET BBS\r\n555-0100\r\n 5 \r\n2400\r\n");
  }
}

// The art of the colour packet as the pane shows it: its colours reach the terminal and its box
// stands whole, the cursor moves drawn, and nothing of a code it does not draw shows.
void ExpectArt(TmuxSession& tmux) {
  const int row = RowOf(tmux, "Yellow and blue");
  ASSERT_NE(row, 0) << tmux.Capture();
  std::vector<std::string> rows = Rows(tmux);
  auto at = [&](int r) { return rows[static_cast<std::size_t>(r - 1)]; };
  EXPECT_EQ(at(row + 1).substr(0, 12), "╔══╗");
  EXPECT_EQ(at(row + 2).substr(0, 8), "║  ║");
  EXPECT_EQ(at(row + 3).substr(0, 12), "╚══╝");
  EXPECT_EQ(at(row + 4), std::string(80, '='));
  EXPECT_EQ(at(row + 5), std::string(10, '='));
  EXPECT_EQ(at(row + 6), "Hidden cursor and today's colours passed over");
  // In colour: the yellow (bold brown), then the blue background.
  const std::string coloured = tmux.Capture(true);
  EXPECT_NE(coloured.find("\x1b[93mYellow"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[44mblue"), std::string::npos) << coloured;
}

// A packet's message of ANSI art, imported and read, and the board's screen of the same art
// shown by B, each as the board's callers saw it.
TEST(SizesInTerminalTest, ABoardsArtIsDrawnAsItsCallersSawIt) {
  ScratchDir dir;
  dir.Write("twk.dt1", "JOHN\r\nDOE\r\n");
  dir.Write("COLOURS.QWK", Fixture("COLOURS.QWK"));
  TmuxSession tmux(dir.path(), kScan);
  ASSERT_TRUE(tmux.WaitFor("Test Board")) << tmux.Capture();
  Press(tmux, "Enter", "(7) Display Statistics");
  Press(tmux, "6 Enter", "Available Messages");
  Press(tmux, "Enter", "Yellow");
  ExpectArt(tmux);
  Press(tmux, "Escape", "Available Messages");
  Press(tmux, "Escape", "(7) Display Statistics");
  Press(tmux, "B", "Board Files");
  Press(tmux, "Enter", "[ HELLO ]");
  ASSERT_TRUE(tmux.WaitFor("Yellow")) << tmux.Capture();
  ExpectArt(tmux);
}

}  // namespace
}  // namespace twk::test
