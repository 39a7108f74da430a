// SPDX-License-Identifier: MIT
// The built Viewer's system list, menu and views in a real terminal under tmux: arrows, Enter
// and Esc as the terminal sends them, every option of a system, and a quiet wait.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/headless/scratch_dir.h"
#include "tests/support/system_fixture.h"
#include "tests/terminal/tmux_session.h"

namespace twk::test {
namespace {

// Two systems; ALPHANET has 20 files and 20 messages to the user, message 16 of 30 lines.
void WriteDatabase(const ScratchDir& dir) {
  dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n");
  Dos dos(dir.path());
  FixtureSystem alpha;
  alpha.files = NumberedFiles(20);
  alpha.messages = NumberedMessages(20);
  for (FixtureMessage& m : alpha.messages) {
    int lines = m.number == "16" ? 30 : 2;
    m.text.clear();
    for (int k = 1; k <= lines; ++k) {
      m.text.push_back("Text " + m.number + " line " + std::to_string(k));
    }
  }
  WriteSystem(dos, alpha);
  FixtureSystem beta;
  beta.name = "BETABOARD";
  beta.last_connect = "02-01-89";
  beta.file_index = false;
  WriteSystem(dos, beta);
}

// The pane's row (1-25) as plain text.
std::string Row(TmuxSession& tmux, int row) {
  std::istringstream lines(tmux.Capture());
  std::string line;
  for (int r = 1; r <= row && std::getline(lines, line); ++r) {
  }
  return line;
}

// Sends one key and waits until the text shows.
void Press(TmuxSession& tmux, const std::string& key, std::string_view shows) {
  tmux.SendKeys(key);
  ASSERT_TRUE(tmux.WaitFor(shows)) << "after " << key << ", waiting for \"" << shows << "\"\n"
                                   << tmux.Capture();
}

TEST(ViewsInTerminalTest, EveryOptionOpensAndReturnsToTheMenu) {
  ScratchDir dir;
  WriteDatabase(dir);
  TmuxSession tmux(dir.path(), kScan);
  ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << tmux.Capture();
  Press(tmux, "Down", "BETABOARD");
  EXPECT_NE(Row(tmux, 9).find("BETABOARD"), std::string::npos);
  Press(tmux, "Up", "ALPHANET BBS");
  Press(tmux, "Enter", "(7) Display Statistics");
  EXPECT_NE(tmux.Capture().find("[ ALPHANET BBS ]"), std::string::npos) << tmux.Capture();

  // Option 1, scrolled past its first page.
  Press(tmux, "Enter", "New Files for ALPHANET BBS");
  for (int i = 0; i < 7; ++i) {
    tmux.SendKeys("Down");
  }
  ASSERT_TRUE(tmux.WaitFor("FILE0020.ZIP")) << tmux.Capture();
  EXPECT_NE(Row(tmux, 11).find("FILE0008.ZIP"), std::string::npos) << tmux.Capture();
  EXPECT_NE(Row(tmux, 11).find("↑"), std::string::npos) << tmux.Capture();
  Press(tmux, "Escape", "(1) List New Files Since Last On");

  // Option 2.
  Press(tmux, "Down", "(2) List All Files");
  Press(tmux, "Enter", "[     20 ] Available Files");
  EXPECT_NE(tmux.Capture().find("[ Files for ALPHANET BBS ]"), std::string::npos);
  Press(tmux, "Escape", "(2) List All Files");

  // Option 3: scroll the list, open message 16, scroll its text, back to the same entry.
  Press(tmux, "Down", "(3) Scan Messages To You");
  Press(tmux, "Enter", "Available Messages");
  for (int i = 0; i < 15; ++i) {
    tmux.SendKeys("Down");
  }
  ASSERT_TRUE(tmux.WaitFor("Subject 16")) << tmux.Capture();
  std::string list_before = tmux.Capture();
  Press(tmux, "Enter", "Message #16 ]");
  EXPECT_NE(Row(tmux, 9).find("From: SYSOP"), std::string::npos) << tmux.Capture();
  for (int i = 0; i < 25; ++i) {
    tmux.SendKeys("Down");
  }
  ASSERT_TRUE(tmux.WaitFor("Text 16 line 30")) << tmux.Capture();
  EXPECT_NE(Row(tmux, 22).find("Text 16 line 30"), std::string::npos) << tmux.Capture();
  EXPECT_NE(Row(tmux, 9).find("Text 16 line 17"), std::string::npos) << tmux.Capture();
  Press(tmux, "Escape", "Subject 16");
  EXPECT_NE(Row(tmux, 23).find(" 16 "), std::string::npos) << tmux.Capture();
  // The same rows as before the reader; only the title stays "Messages for".
  for (int row = 9; row <= 25; ++row) {
    std::istringstream before(list_before);
    std::string line;
    for (int r = 1; r <= row; ++r) {
      std::getline(before, line);
    }
    EXPECT_EQ(Row(tmux, row), line) << "row " << row;
  }
  Press(tmux, "Escape", "(3) Scan Messages To You");

  // Option 4: none from the user.
  Press(tmux, "Down", "(4) Scan Messages From You");
  Press(tmux, "Enter", "No Messages Available");
  Press(tmux, "x", "(4) Scan Messages From You");

  // Options 5 and 6, 7 by its digit.
  Press(tmux, "Down", "(5) Scan Messages Since Last On");
  Press(tmux, "Enter", "New Messages for ALPHANET BBS");
  Press(tmux, "Escape", "(5) Scan Messages Since Last On");
  Press(tmux, "Down", "(6) Scan All Messages");
  Press(tmux, "Enter", "[     20 ] Available Messages");
  Press(tmux, "Escape", "(6) Scan All Messages");
  Press(tmux, "7", "(7) Display Statistics");
  Press(tmux, "Enter", "[ Statistics ]");
  EXPECT_NE(tmux.Capture().find("Total Connections  : 42"), std::string::npos) << tmux.Capture();
  Press(tmux, "Down", "(7) Display Statistics");

  // Esc leaves the menu, then the program.
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << tmux.Capture();
  EXPECT_TRUE(tmux.WaitUntilGone("(1) List New")) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Thank you for using Tarnwick"), std::string::npos);
}

// Esc is taken on its own, without a key after it: one leaves the menu for the list, the next
// ends the program. (How soon an Esc alone is decided is the key decoder's, tested without a
// clock.)
TEST(ViewsInTerminalTest, EscAloneIsTakenWithoutAKeyAfterIt) {
  ScratchDir dir;
  WriteDatabase(dir);
  TmuxSession tmux(dir.path(), kScan);
  ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << tmux.Capture();
  Press(tmux, "Enter", "(7) Display Statistics");
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitUntilGone("(7) Display")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("[ Systems ]"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("[exit"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
}

TEST(ViewsInTerminalTest, AWaitingSystemListUsesNoCpu) {
  ScratchDir dir;
  WriteDatabase(dir);
  TmuxSession tmux(dir.path(), kScan);
  ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << tmux.Capture();
  int pid = tmux.Pid();
  ASSERT_GT(pid, 0);
  // The list drawn to its last entry and the program asleep: it waits for a key.
  ASSERT_TRUE(tmux.WaitFor("BETABOARD")) << tmux.Capture();
  ASSERT_TRUE(WaitForProcessState(pid, 'S')) << tmux.Capture();
  // It sleeps until a key comes: it neither spins nor wakes to poll.
  EXPECT_TRUE(SleepsWhileWaiting(pid));
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(ViewsInTerminalTest, AltAndGlyphKeysAreIgnoredAndTheFarewellLeavesThePromptAtRow17) {
  // With and without an alternate screen.
  for (const char* term : {"xterm-256color", "linux"}) {
    ScratchDir dir;
    WriteDatabase(dir);
    TmuxSession tmux(dir.path(), kScan + "; printf PROMPT", term);
    ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << term;
    tmux.SendKeys("M-x");                            // not the Esc that ends the program
    tmux.SendKeys("-l '\xE2\x86\x90\xE2\x99\xAA'");  // not Esc, not Enter
    // Down and Enter after them open the second system's menu once they are taken: had one of
    // them ended the program or opened the first system's menu, that menu would not come.
    tmux.SendKeys("Down Enter");
    ASSERT_TRUE(tmux.WaitFor("[ BETABOARD ]")) << term << "\n" << tmux.Capture();
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitUntilGone("(1) List New")) << term << "\n" << tmux.Capture();
    tmux.SendKeys("Escape");
    ASSERT_EQ(tmux.WaitForExit(), 0) << term << "\n" << tmux.Capture();
    EXPECT_NE(Row(tmux, 12).find("Thank you for using Tarnwick"), std::string::npos)
        << term << "\n"
        << tmux.Capture();
    EXPECT_EQ(Row(tmux, 17).substr(0, 6), "PROMPT") << term << "\n" << tmux.Capture();
  }
}

}  // namespace
}  // namespace twk::test
