// SPDX-License-Identifier: MIT
// The built Viewer in a real terminal under tmux: what a user sees and what stays on the screen.

#include <gtest/gtest.h>

#include <sstream>

#include "platform/headless/scratch_dir.h"
#include "tests/terminal/tmux_session.h"

namespace twk::test {
namespace {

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
  // Both programs' help reads in an 80-column terminal without a wrapped line.
  for (const std::string& program : {kScan, kSetup}) {
    std::istringstream help(RunCommand(program + " --help", &status));
    for (std::string line; std::getline(help, line);) {
      EXPECT_LT(line.size(), 80u) << program << ": " << line;
    }
  }
  out = RunCommand(in_dir + kScan + " --version", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("twkscan (Tarnwick) 1.0\nCopyright (C) 2026 The Tarnwick developers\n"
                     "License MIT"),
            std::string::npos)
      << out;
  out = RunCommand(in_dir + kScan + " extra 2>&1", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("unexpected argument 'extra'"), std::string::npos);
  out = RunCommand(in_dir + kScan + " </dev/null 2>&1 | cat", &status);
  EXPECT_NE(out.find("twkscan: not a terminal"), std::string::npos) << out;
  RunCommand(in_dir + kScan + " </dev/null >/dev/null 2>&1; echo $? > status", &status);
  EXPECT_EQ(dir.Read("status"), "2\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"status"});
}

// A terminal type that cannot show the screen ends the program before it reads or deletes a
// file, with one line and status 2: an unknown type, one without cursor addressing (dumb), and
// a hardcopy one.
TEST(ViewerInTerminalTest, TerminalsThatCannotShowTheScreenAreRefusedFirst) {
  ScratchDir terminfo;
  terminfo.Write("hc.src",
                 "twk-hardcopy|a printing terminal,\n\thc, cols#80, cup=\\E[%i%p1%d;%p2%dH,\n");
  int status = -1;
  RunCommand("tic -o " + ShellQuote(terminfo.path()) + " " + ShellQuote(terminfo.PathOf("hc.src")) +
                 " 2>&1",
             &status);
  ASSERT_EQ(status, 0);
  struct Case {
    std::string program, term, says;
  };
  const Case cases[] = {
      {kScan, "dumb", "twkscan: terminal type 'dumb' cannot place the cursor"},
      {kScan, "twk-hardcopy", "twkscan: terminal type 'twk-hardcopy' cannot place the cursor"},
      {kScan, "no-such-terminal", "twkscan: unknown terminal type 'no-such-terminal'"},
      {kSetup, "dumb", "twksetup: terminal type 'dumb' cannot place the cursor"},
  };
  const std::string user =
      "BRAMBLEWOOD BBS\r\nx\r\nx\r\nNone\r\nx\r\n1\r\n2\r\n03-15-90\r\n1\r\n2\r\n"
      "03-14-90\r\n10:00\r\n5\r\n";
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("twk.dt1", "A\r\nB\r\n\r\n00:00:00\r\n0\r\n");
    dir.Write("twk.dt2", "");
    dir.Write("BRAMBLEW.USR", user);
    TmuxSession tmux(dir.path(), "TERMINFO=" + terminfo.path() + " " + c.program, c.term);
    EXPECT_EQ(tmux.WaitForExit(), 2) << c.term;
    std::string screen = tmux.Capture();
    EXPECT_EQ(screen.find(c.says), 0u) << c.term << "\n" << screen;
    EXPECT_EQ(screen.find("T a r n w i c k"), std::string::npos) << c.term;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BRAMBLEW.USR", "twk.dt1", "twk.dt2"}))
        << c.term;
    EXPECT_EQ(dir.Read("BRAMBLEW.USR"), user) << c.term;
  }
}

// After the terminal is restored, a line on stderr says what the screens alone do not: that the
// directory held nothing, or which captures stay in place and why.
TEST(ViewerInTerminalTest, NotesFollowTheLastScreen) {
  struct Case {
    const char* what;
    const char* capture;  // BRAMBLEW.USR, or nullptr
    const char* says;
  };
  const Case cases[] = {
      {"nothing", nullptr, "twkscan: no captures or system files in "},
      {"a short user capture", "BRAMBLEWOOD BBS\r\n",
       "twkscan: BRAMBLEW.USR: fewer than 13 lines, captures left in place"},
  };
  for (const char* term : {"xterm-256color", "linux"}) {
    for (const Case& c : cases) {
      ScratchDir dir;
      dir.Write("twk.dt1", "A\r\nB\r\n");
      if (c.capture != nullptr) {
        dir.Write("BRAMBLEW.USR", c.capture);
      }
      TmuxSession tmux(dir.path(), kScan + " 2>&1", term);
      ASSERT_EQ(tmux.WaitForExit(), 0) << c.what;
      std::string screen = tmux.Capture();
      std::size_t thanks = screen.find("Thank you for using Tarnwick");
      std::size_t note = screen.find(c.says);
      EXPECT_NE(screen.find("T a r n w i c k"), std::string::npos) << term << "\n" << screen;
      ASSERT_NE(thanks, std::string::npos) << term << "\n" << screen;
      ASSERT_NE(note, std::string::npos) << term << "\n" << screen;
      EXPECT_GT(note, thanks) << term << "\n" << screen;
    }
  }
}

// The lines on stderr name a board as its callers see it, in the terminal's characters: its code
// page 437 letters and blocks in UTF-8, or, in a locale of ASCII alone, letters without their
// accents and the blocks as the frames of such a terminal are drawn; never the raw bytes.
TEST(ViewerInTerminalTest, StderrLinesAreInTheTerminalsCharacters) {
  const struct {
    const char* locale;
    const char* says;
  } cases[] = {
      {"C.UTF-8",
       "twkscan: CAFEBARS \u00c9\u2591\u2592 R\u00fcckblick: no new messages, no new files\n"},
      {"C", "twkscan: CAFEBARS E## Ruckblick: no new messages, no new files\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("twk.dt1", "A\r\nB\r\n");
    std::string usr =
        "CAFEBARS \x90\xB0\xB1 R\x81"
        "ckblick\r\n";
    for (const char* line :
         {"u2", "u3", "0", "v5", "42", "20", "01-05-89", "3", "7", "12-25-88", "12:34", "00:15"}) {
      usr += std::string(line) + "\r\n";
    }
    dir.Write("CAFEBARS.USR", usr);
    TmuxSession tmux(dir.path(),
                     "env LC_ALL=" + std::string(c.locale) + " " + kScan + " 2>err.txt");
    ASSERT_TRUE(tmux.WaitFor("[ Systems ]")) << tmux.Capture();
    tmux.SendKeys("Escape");
    ASSERT_EQ(tmux.WaitForExit(), 0) << c.locale;
    EXPECT_EQ(dir.Read("err.txt"), c.says) << c.locale;
  }
}

}  // namespace
}  // namespace twk::test
