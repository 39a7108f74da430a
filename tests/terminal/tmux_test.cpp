// SPDX-License-Identifier: MIT
// The built Viewer in a real terminal under tmux: what a user sees and what stays on the screen.

#include <gtest/gtest.h>

#include "platform/headless/scratch_dir.h"
#include "tests/terminal/tmux_session.h"

namespace twk::test {
namespace {

const std::string kScan = std::string(TWK_BINARY_DIR) + "/twkscan";

TEST(ViewerInTerminalTest, FarewellStaysReadableAfterTheEnd) {
  for (const char* term : {"xterm-256color", "xterm", "screen", "linux"}) {
    ScratchDir dir;
    dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n\r\n");
    TmuxSession tmux(dir.path(), kScan, term);
    ASSERT_EQ(tmux.WaitForExit(), 0) << term;
    std::string screen = tmux.Capture();
    EXPECT_NE(screen.find("T a r n w i c k"), std::string::npos) << term << "\n" << screen;
    EXPECT_NE(screen.find("╔═════"), std::string::npos) << term << "\n" << screen;
    EXPECT_NE(screen.find("║          Thank you for using Tarnwick"), std::string::npos)
        << term << "\n"
        << screen;
    EXPECT_NE(screen.find("╚═════"), std::string::npos) << term;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"twk.dt1"}) << term;
  }
}

TEST(ViewerInTerminalTest, BannerIsLightRedAndFramesLightCyan) {
  ScratchDir dir;
  dir.Write("twk.dt1", "A\r\nB\r\n");
  TmuxSession tmux(dir.path(), kScan, "xterm-256color");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  std::string screen = tmux.Capture(true);
  EXPECT_NE(screen.find("\033[91m"), std::string::npos) << screen;   // bright red
  EXPECT_NE(screen.find("\033[96m╔"), std::string::npos) << screen;  // bright cyan frame
}

TEST(ViewerInTerminalTest, EightColourTerminalsStillShowBrightColours) {
  ScratchDir dir;
  dir.Write("twk.dt1", "A\r\nB\r\n");
  TmuxSession tmux(dir.path(), kScan, "xterm");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  std::string screen = tmux.Capture(true);
  // Bold stands in for bright: tmux shows it as bold with the base colour.
  EXPECT_NE(screen.find("1m"), std::string::npos) << screen;
  EXPECT_NE(screen.find("31"), std::string::npos) << screen;
}

TEST(ViewerInTerminalTest, FatalErrorsAreReadableWithStatus1) {
  ScratchDir dir;
  TmuxSession tmux(dir.path(), kScan);
  ASSERT_EQ(tmux.WaitForExit(), 1);
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("twkscan: File not found: twk.dt1"), std::string::npos) << screen;
  EXPECT_TRUE(dir.Names().empty());
}

TEST(ViewerInTerminalTest, ANonUtf8LocaleStillShowsFrames) {
  ScratchDir dir;
  dir.Write("twk.dt1", "A\r\nB\r\n");
  TmuxSession tmux(dir.path(), "env LANG=C LC_ALL=C " + kScan);
  ASSERT_EQ(tmux.WaitForExit(), 0);
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("Thank you for using Tarnwick"), std::string::npos) << screen;
  // Frames come through the terminal's line-drawing set, which tmux shows as box characters.
  EXPECT_TRUE(screen.find("┌") != std::string::npos || screen.find("+-") != std::string::npos)
      << screen;
}

TEST(ViewerCommandLineTest, ArgumentsAndMissingTerminal) {
  ScratchDir dir;
  std::string in_dir = "cd " + ShellQuote(dir.path()) + " && ";
  int status = -1;
  std::string out = RunCommand(in_dir + kScan + " --help", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("Usage: twkscan"), std::string::npos);
  out = RunCommand(in_dir + kScan + " --version", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("twkscan (Tarnwick) 1.0"), std::string::npos);
  out = RunCommand(in_dir + kScan + " extra 2>&1", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("unexpected argument 'extra'"), std::string::npos);
  out = RunCommand(in_dir + kScan + " </dev/null 2>&1 | cat", &status);
  EXPECT_NE(out.find("twkscan: not a terminal"), std::string::npos) << out;
  RunCommand(in_dir + kScan + " </dev/null >/dev/null 2>&1; echo $? > status", &status);
  EXPECT_EQ(dir.Read("status"), "2\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"status"});
}

}  // namespace
}  // namespace twk::test
