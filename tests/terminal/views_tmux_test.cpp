// SPDX-License-Identifier: MIT
// The built Viewer's system list, menu and views in a real terminal under tmux: arrows, Enter
// and Esc as the terminal sends them, every option of a system, and a quiet wait.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "formats/system_db.h"
#include "platform/headless/scratch_dir.h"
#include "tests/terminal/tmux_session.h"

namespace twk::test {
namespace {

const std::string kScan = std::string(TWK_BINARY_DIR) + "/twkscan";

// Two systems; ALPHANET has 20 files and 20 messages to the user, message 16 of 30 lines.
void WriteDatabase(const ScratchDir& dir) {
  dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n");
  Dos dos(dir.path());
  {
    RecordFile files = dos.OpenRecords("ALPHANET.002", kFileRecordLength);
    for (int n = 1; n <= 20; ++n) {
      char name[24];
      std::snprintf(name, sizeof name, "FILE%04dZIP", n);
      files.Put(n,
                FileRecord{name, "  1000", "890115", "File number " + std::to_string(n)}.Encode());
    }
    RecordFile index = dos.OpenRecords("ALPHANET.003", kMessageRecordLength);
    RecordFile text = dos.OpenRecords("ALPHANET.004", kTextRecordLength);
    std::int64_t line = 0;
    for (int n = 1; n <= 20; ++n) {
      index.Put(n, MessageRecord{std::to_string(n), line + 1, "01-15-89",
                                 "Subject " + std::to_string(n), "JOHN DOE", "SYSOP"}
                       .Encode());
      int lines = n == 16 ? 30 : 2;
      for (int k = 1; k <= lines; ++k) {
        ++line;
        text.Put(line, TextRecord{"Text " + std::to_string(n) + " line " + std::to_string(k),
                                  k < lines ? line + 1 : 0}
                           .Encode());
      }
    }
    SystemFile alpha;
    alpha.lines = {"ALPHANET BBS", "01-15-89", " 20 ", NumericText(line), " 21 ",  "",  "42",
                   "20",           "3",        "5",    "01-10-89",        "12:34", "45"};
    WriteSystemFile(dos, "ALPHANET.001", alpha);
  }
  SystemFile beta;
  beta.lines = {"BETABOARD", "02-01-89", " 0 ", " 0 ", " 0 "};
  WriteSystemFile(dos, "BETABOAR.001", beta);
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
  for (int i = 0; i < 50 && tmux.Capture().find("(1) List New") != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(tmux.Capture().find("(1) List New"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Thank you for using Tarnwick"), std::string::npos);
}

TEST(ViewsInTerminalTest, EscActsAtOnce) {
  ScratchDir dir;
  WriteDatabase(dir);
  TmuxSession tmux(dir.path(), kScan);
  ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << tmux.Capture();
  Press(tmux, "Enter", "(7) Display Statistics");
  auto start = std::chrono::steady_clock::now();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("[ Systems ]"));
  while (tmux.Capture().find("(7) Display") != std::string::npos &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_LT(elapsed.count(), 400);
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// utime + stime of a process, in clock ticks.
long CpuTicks(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14 || n == 15) {
      ticks += std::stol(field);
    }
  }
  return ticks;
}

TEST(ViewsInTerminalTest, AWaitingSystemListUsesNoCpu) {
  ScratchDir dir;
  WriteDatabase(dir);
  TmuxSession tmux(dir.path(), kScan);
  ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << tmux.Capture();
  int pid = tmux.Pid();
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long after = CpuTicks(pid);
  EXPECT_LE(after - before, 1);
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace twk::test
