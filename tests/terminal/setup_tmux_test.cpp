// SPDX-License-Identifier: MIT
// The built System Manager in a real terminal under tmux: keys, Esc on its own, the screen left at
// exit, and a waiting program that uses no CPU.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/headless/scratch_dir.h"
#include "tests/terminal/tmux_session.h"

namespace twk::test {
namespace {

const std::string kUserFile = "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n\r\n";

std::string Entry(const std::string& name) {
  return name + "\r\n555-1234\r\n 5 \r\n2400\r\n";
}

TEST(SetupInTerminalTest, AMissingFileLeavesTheErrorLineReadable) {
  ScratchDir dir;
  dir.Write("twk.dt2", "");
  TmuxSession tmux(dir.path(), kSetup);
  ASSERT_EQ(tmux.WaitForExit(), 1);
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("T a r n w i c k"), std::string::npos) << screen;
  EXPECT_NE(screen.find("ERROR - File not Found  it is TWK.DT1"), std::string::npos) << screen;
  std::string colours = tmux.Capture(true);
  EXPECT_NE(colours.find("\033[5m"), std::string::npos) << colours;  // ERROR blinks
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"twk.dt2"});
}

TEST(SetupInTerminalTest, AddPageAndSave) {
  ScratchDir dir;
  dir.Write("twk.dt1", kUserFile);
  dir.Write("twk.dt2", Entry("ZETA") + Entry("MIDDLE"));
  TmuxSession tmux(dir.path(), kSetup);
  ASSERT_TRUE(tmux.WaitFor("01     MIDDLE")) << tmux.Capture();
  tmux.SendKeys("a");
  ASSERT_TRUE(tmux.WaitFor("[ Name ]")) << tmux.Capture();
  tmux.SendKeys("ALPHA Enter");
  ASSERT_TRUE(tmux.WaitFor("[ Number ]")) << tmux.Capture();
  tmux.SendKeys("555-0000 Enter 9600 Enter 30 Enter");
  ASSERT_TRUE(tmux.WaitFor("01     ALPHA                       555-0000            9600       30"))
      << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("03     ZETA"), std::string::npos);
  tmux.SendKeys("PageDown");
  ASSERT_TRUE(tmux.WaitFor("║   11")) << tmux.Capture();
  tmux.SendKeys("PageUp PageUp");
  ASSERT_TRUE(tmux.WaitFor("║   91")) << tmux.Capture();
  tmux.SendKeys("PageDown Escape");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(dir.Read("twk.dt2"),
            "ALPHA\r\n555-0000\r\n 30 \r\n9600\r\n" + Entry("MIDDLE") + Entry("ZETA"));
  EXPECT_EQ(tmux.Capture().find("Dialing Directory"), std::string::npos);  // the screen is cleared
}

// Esc is taken on its own, without a key after it: in a prompt it cancels the prompt alone, on
// the main screen it ends the program. (How soon an Esc alone is decided is the key decoder's,
// tested without a clock.)
TEST(SetupInTerminalTest, EscAloneIsTakenWithoutAKeyAfterIt) {
  ScratchDir dir;
  dir.Write("twk.dt1", kUserFile);
  dir.Write("twk.dt2", Entry("ONE"));
  TmuxSession tmux(dir.path(), kSetup);
  ASSERT_TRUE(tmux.WaitFor("01     ONE")) << tmux.Capture();
  tmux.SendKeys("a");
  ASSERT_TRUE(tmux.WaitFor("[ Name ]")) << tmux.Capture();
  tmux.SendKeys("Escape");
  // Esc in the prompt only cancels it: the prompt goes, the directory and its key help stay.
  ASSERT_TRUE(tmux.WaitUntilGone("[ Name ]")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("01     ONE"), std::string::npos) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("[ESC]: Save & Exit"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("[exit"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
  EXPECT_EQ(dir.Read("twk.dt2"), Entry("ONE"));
}

TEST(SetupInTerminalTest, AWaitingProgramUsesNoCpu) {
  ScratchDir dir;
  dir.Write("twk.dt1", kUserFile);
  dir.Write("twk.dt2", Entry("ONE"));
  TmuxSession tmux(dir.path(), kSetup);
  ASSERT_TRUE(tmux.WaitFor("01     ONE")) << tmux.Capture();
  int pid = tmux.Pid();
  ASSERT_GT(pid, 0);
  // The main key loop sleeps until a key comes: it neither spins nor wakes to poll.
  ASSERT_TRUE(WaitForProcessState(pid, 'S')) << ProcessState(pid);
  EXPECT_TRUE(SleepsWhileWaiting(pid));
  // The field editor wakes for each frame of its cursor animation, but sleeps between them.
  tmux.SendKeys("a");
  ASSERT_TRUE(tmux.WaitFor("[ Name ]")) << tmux.Capture();
  Activity editor = ActivityOver(pid, 2000);
  EXPECT_LT(editor.cpu_share, 0.2);
  EXPECT_TRUE(WaitForProcessState(pid, 'S')) << ProcessState(pid);
  tmux.SendKeys("Escape Escape");
  ASSERT_EQ(tmux.WaitForExit(), 0);
}

TEST(SetupInTerminalTest, AltAndGlyphKeysAreNeitherEscNorCommands) {
  ScratchDir dir;
  dir.Write("twk.dt1", kUserFile);
  dir.Write("twk.dt2", Entry("ONE"));
  TmuxSession tmux(dir.path(), kSetup);
  ASSERT_TRUE(tmux.WaitFor("01     ONE")) << tmux.Capture();
  tmux.SendKeys("M-d M-a M-c");  // neither Esc (Save & Exit) nor the letters
  tmux.SendKeys("-l '\xE2\x86\x90'");
  // PgDn after them turns the page once they are taken: had one of them ended the program or
  // opened a prompt (which refuses PgDn), the second page would not come.
  tmux.SendKeys("PageDown");
  ASSERT_TRUE(tmux.WaitFor("║   11")) << tmux.Capture();
  std::string screen = tmux.Capture();
  for (const char* prompt : {"[ Entry to Delete ]", "[ Name ]", "[ User Parameters ]"}) {
    EXPECT_EQ(screen.find(prompt), std::string::npos) << prompt << "\n" << screen;
  }
  tmux.SendKeys("PageUp");
  ASSERT_TRUE(tmux.WaitFor("01     ONE")) << tmux.Capture();
  tmux.SendKeys("a");
  ASSERT_TRUE(tmux.WaitFor("[ Name ]")) << tmux.Capture();
  tmux.SendKeys("AB");
  tmux.SendKeys("M-b");  // Alt in a field: not the Esc that cancels the whole entry
  tmux.SendKeys("-l '\xE2\x97\x98\xE2\x99\xAA\xE2\x86\x90'");  // not Backspace, Enter, Esc
  tmux.SendKeys("C");
  ASSERT_TRUE(tmux.WaitFor("ABC")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("[ Name ]"), std::string::npos) << tmux.Capture();
  tmux.SendKeys("Enter 555 Enter 2400 Enter 5 Enter");
  ASSERT_TRUE(tmux.WaitFor("01     ABC")) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(dir.Read("twk.dt2"), "ABC\r\n555\r\n 5 \r\n2400\r\n" + Entry("ONE"));
}

}  // namespace
}  // namespace twk::test
