// SPDX-License-Identifier: MIT
// The built Viewer's system list, menu and views in a real terminal under tmux: arrows, Enter
// and Esc as the terminal sends them, every option of a system, the page keys, next message,
// conference window and search, and a quiet wait.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "formats/reply_store.h"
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

// Polls until the row holds the text: a screen drawn in several steps may reach the terminal
// between two of them.
::testing::AssertionResult RowShows(TmuxSession& tmux, int row, std::string_view text) {
  if (PollUntil([&] { return Row(tmux, row).find(text) != std::string::npos; })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "row " << row << " without \"" << text << "\"\n"
                                       << tmux.Capture();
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

// PgUp, PgDn, Home, End, Right and Left as two kinds of terminal send them, and the keys of the
// search and the conference window, some typed in one burst with a search.
TEST(ViewsInTerminalTest, PageNextMessageSearchAndConferenceKeys) {
  for (const char* term : {"xterm-256color", "linux"}) {
    ScratchDir dir;
    WriteDatabase(dir);
    TmuxSession tmux(dir.path(), kScan, term);
    ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << term;
    Press(tmux, "Enter", "(7) Display Statistics");

    // Option 1: the window a page on, to its end and back.
    Press(tmux, "Enter", "New Files for ALPHANET BBS");
    Press(tmux, "NPage", "FILE0020.ZIP");
    EXPECT_TRUE(RowShows(tmux, 11, "FILE0008.ZIP")) << term;
    Press(tmux, "Home", "FILE0001.ZIP");
    EXPECT_EQ(tmux.Capture().find("FILE0014.ZIP"), std::string::npos) << term << tmux.Capture();
    Press(tmux, "End", "FILE0020.ZIP");
    Press(tmux, "PPage", "FILE0001.ZIP");
    Press(tmux, "Escape", "(1) List New Files Since Last On");

    // Option 3: the bar a page on, to the last entry and the first.
    Press(tmux, "Down Down Enter", "Available Messages");
    Press(tmux, "NPage", "Subject 20");
    EXPECT_TRUE(RowShows(tmux, 17, " 14 ")) << term;
    EXPECT_TRUE(RowShows(tmux, 11, "Subject 8 ")) << term;
    tmux.SendKeys("Home");
    ASSERT_TRUE(tmux.WaitFor("Subject 1 ")) << term << tmux.Capture();
    tmux.SendKeys("End");
    ASSERT_TRUE(tmux.WaitUntilGone("Subject 7 ")) << term << tmux.Capture();
    EXPECT_TRUE(RowShows(tmux, 23, "Subject 20")) << term;
    Press(tmux, "PPage", "Subject 7 ");

    // The reader: its text a window on and to its end, then the next and previous message.
    tmux.SendKeys("Home");
    for (int i = 0; i < 15; ++i) {
      tmux.SendKeys("Down");
    }
    Press(tmux, "Enter", "Message #16 ]");
    Press(tmux, "NPage", "Text 16 line 12");
    EXPECT_TRUE(RowShows(tmux, 9, "Text 16 line 12")) << term;
    Press(tmux, "End", "Text 16 line 30");
    EXPECT_TRUE(RowShows(tmux, 9, "Text 16 line 17")) << term;
    Press(tmux, "Home", "From: SYSOP");
    Press(tmux, "Right", "Message #17 ]");
    Press(tmux, "Left", "Message #16 ]");
    tmux.SendKeys("Escape");  // the reader shows the subject too: wait until it is gone
    ASSERT_TRUE(tmux.WaitUntilGone("Message #16 ]")) << term << tmux.Capture();
    // On the row Down then Up would have left it: the window scrolled for 17.
    EXPECT_TRUE(RowShows(tmux, 22, " 16 ")) << term;

    // A search found only before the bar, then one that finds nothing, typed with two more
    // keys in one burst: they are taken after it, in order.
    Press(tmux, "/", "Find:");
    tmux.SendKeys("-l 'subject 5'");
    Press(tmux, "Enter", "Subject 5 ");
    Press(tmux, "Enter", "Message #5 ]");
    tmux.SendKeys("Escape");  // the reader shows the subject too: wait until it is gone
    ASSERT_TRUE(tmux.WaitUntilGone("Message #5 ]")) << term << tmux.Capture();
    Press(tmux, "/", "Find:");
    tmux.SendKeys("-l 'no such text'");
    tmux.SendKeys("Enter Down Down");
    ASSERT_TRUE(tmux.WaitUntilGone("Find:")) << term << tmux.Capture();
    Press(tmux, "Enter", "Message #7 ]");
    tmux.SendKeys("Escape");  // the reader shows the subject too: wait until it is gone
    ASSERT_TRUE(tmux.WaitUntilGone("Message #7 ]")) << term << tmux.Capture();
    EXPECT_EQ(tmux.Capture().find("Not found"), std::string::npos) << term << tmux.Capture();
    Press(tmux, "/", "Find:");
    tmux.SendKeys("-l 'no such text'");
    Press(tmux, "Enter", "Not found: no such text");

    // The conference window of a system without conferences.
    Press(tmux, "C", "[ Conferences ]");
    EXPECT_NE(tmux.Capture().find("All conferences                               20"),
              std::string::npos)
        << term << tmux.Capture();
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitUntilGone("[ Conferences ]")) << term << tmux.Capture();
    Press(tmux, "Escape", "(3) Scan Messages To You");
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitUntilGone("(1) List New")) << term << tmux.Capture();
    tmux.SendKeys("Escape");
    ASSERT_EQ(tmux.WaitForExit(), 0) << term << tmux.Capture();
  }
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

// The pane's rows 1 to 24 (without the status line) as what they show: each character with its
// colours, each blank with its background alone, whatever SGR sequences tmux wrote them with.
std::vector<std::string> ShownCells(TmuxSession& tmux) {
  struct Pen {
    std::string fg = "39", bg = "49";
    bool bold = false, blink = false, reverse = false;
  } pen;
  auto apply = [&pen](std::string_view params) {
    std::vector<std::string> codes;
    std::stringstream split{std::string(params)};
    for (std::string code; std::getline(split, code, ';');) {
      codes.push_back(code);
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
      int n = codes[i].empty() ? 0 : std::stoi(codes[i]);
      if (n == 0) {
        pen = Pen{};
      } else if (n == 1 || n == 22) {
        pen.bold = n == 1;
      } else if (n == 5 || n == 25) {
        pen.blink = n == 5;
      } else if (n == 7 || n == 27) {
        pen.reverse = n == 7;
      } else if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) {
        pen.fg = codes[i];
        if (n == 38 && i + 2 < codes.size()) {
          pen.fg += ";" + codes[i + 1] + ";" + codes[i + 2];
          i += 2;
        }
      } else if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) {
        pen.bg = codes[i];
        if (n == 48 && i + 2 < codes.size()) {
          pen.bg += ";" + codes[i + 1] + ";" + codes[i + 2];
          i += 2;
        }
      }
    }
  };
  std::vector<std::string> rows(1);
  std::string screen = tmux.Capture(true);
  for (std::size_t at = 0; at < screen.size() && rows.size() <= 24;) {
    if (screen.compare(at, 2, "\033[") == 0) {
      std::size_t end = screen.find('m', at);
      apply(std::string_view(screen).substr(at + 2, end - at - 2));
      at = end + 1;
      continue;
    }
    if (screen[at] == '\n') {
      rows.emplace_back();
      ++at;
      continue;
    }
    auto lead = static_cast<unsigned char>(screen[at]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::string character = screen.substr(at, length);
    at += length;
    // The terminal's default colours are black on black to the backend (assume_default_colors):
    // curses writes a cell in them either way.
    const std::string fg = pen.fg == "39" ? "30" : pen.fg;
    const std::string bg = pen.bg == "49" ? "40" : pen.bg;
    rows.back() += character == " " && !pen.reverse
                       ? "[" + bg + "] "
                       : "[" + fg + "/" + bg + (pen.bold ? "b" : "") + (pen.blink ? "k" : "") +
                             (pen.reverse ? "r" : "") + "]" + character;
  }
  rows.resize(24);
  // A row's blanks at the end are the background alone, written or not.
  for (std::string& row : rows) {
    while (row.ends_with("[40] ")) {
      row.resize(row.size() - 5);
    }
  }
  return rows;
}

// R hands the terminal to EDITOR (a script that draws over the whole screen): the Viewer's screen
// comes back exactly as it was, colours too; the first run adds a line and a reply waits, the
// second leaves the file as it was and no reply is kept. With and without an alternate screen,
// which would give the screen back by itself.
TEST(ViewsInTerminalTest, TheEditorHasTheTerminalAndTheScreenComesBack) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    ScratchDir dir;
    dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n");
    Dos dos(dir.path());
    FixtureSystem board;
    board.name = "FERNHOLM";
    board.messages = {{"17",
                       "12-20-26",
                       "The lighthouse",
                       "JOHN DOE",
                       "Ada Quill",
                       {"Conf: Lighthouse (3)", "Date: 12-20-26 21:15", "It shines again."}}};
    WriteSystem(dos, board);
    SystemFile file = ReadSystemFile(dos, "FERNHOLM.001");
    file.caller = "Dorian";
    WriteSystemFile(dos, "FERNHOLM.001", file);
    ScratchDir tools;
    tools.Write("editor",
                "#!/bin/sh\nprintf '\\033[2J\\033[HEDITING %s\\n' \"$1\"\nsleep 0.3\n"
                "if [ ! -e " +
                    tools.PathOf("once") + " ]; then touch " + tools.PathOf("once") +
                    "; printf 'Thanks.\\n' >> \"$1\"; fi\n");
    chmod(tools.PathOf("editor").c_str(), 0755);
    TmuxSession tmux(dir.path(),
                     "env -u VISUAL EDITOR=" + ShellQuote(tools.PathOf("editor")) + " " + kScan,
                     term);
    ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << tmux.Capture();
    Press(tmux, "Enter", "(7) Display Statistics");
    tmux.SendKeys("6");
    Press(tmux, "Enter", "Messages for FERNHOLM");
    Press(tmux, "Enter", "Message #17");
    ASSERT_TRUE(RowShows(tmux, 14, "It shines again."));
    const std::vector<std::string> before = ShownCells(tmux);
    struct Step {
      const char* status;
      std::size_t waiting;
    };
    for (const Step& step : {Step{"Reply kept; 1 reply waits for twkdial", 1},
                             Step{"Left unchanged: no reply kept", 1}}) {
      Press(tmux, "R", "EDITING");
      ASSERT_TRUE(RowShows(tmux, 25, step.status));
      EXPECT_EQ(ShownCells(tmux), before);
      EXPECT_EQ(WaitingReplies(dos, "FERNHOLM").size(), step.waiting);
    }
    EXPECT_EQ(WaitingReplies(dos, "FERNHOLM")[0].lines.back(), "Thanks.");
    tmux.SendKeys("Escape");
    ASSERT_TRUE(tmux.WaitUntilGone("Message #17")) << tmux.Capture();
  }
}

}  // namespace
}  // namespace twk::test
