// SPDX-License-Identifier: MIT
// The terminal backend in a real terminal: keys, Esc on its own, a terminal too small, the
// terminal given back on signals and suspend, and no CPU used while waiting.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "platform/headless/scratch_dir.h"
#include "tests/terminal/tmux_session.h"

namespace twk::test {
namespace {

const std::string kProbe = std::string(TWK_BINARY_DIR) + "/tests/key_probe";

TEST(ProcessFilesTest, CpuTicksSkipACommandNameWithBlanksAndParenthesesWhole) {
  // Fields 14 and 15 are utime and stime; the name "(key (a) probe)" holds three blanks.
  EXPECT_EQ(CpuTicksOf("4242 (key (a) probe) S 1 2 3 4 5 6 7 8 9 10 12 30 7 0 0 20 0 1"), 42);
  EXPECT_EQ(CpuTicksOf("4242 (key_probe) S 1 2 3 4 5 6 7 8 9 10 12 30 7 0 0 20 0 1"), 42);
  EXPECT_EQ(CpuTicksOf(""), 0);
}

TEST(ProcessFilesTest, VoluntarySwitchesAreReadFromTheirOwnLine) {
  // The name of the line is the end of the next one's; the name of the process may be either.
  EXPECT_EQ(VoluntarySwitchesOf("Name:\tnonvoluntary_ctxt_switches:\nState:\tS (sleeping)\n"
                                "voluntary_ctxt_switches:\t17\n"
                                "nonvoluntary_ctxt_switches:\t3\n"),
            17);
  EXPECT_EQ(VoluntarySwitchesOf("Name:\tkey_probe\nnonvoluntary_ctxt_switches:\t3\n"), -1);
}

TEST(BackendInTerminalTest, EditingKeysArriveAsPcKeysUnderEveryTerm) {
  for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "linux"}) {
    ScratchDir dir;
    TmuxSession tmux(dir.path(), kProbe, term);
    ASSERT_TRUE(tmux.WaitFor("ready")) << term;
    tmux.SendKeys("Home End PPage NPage Up Down Left Right BSpace Enter a");
    ASSERT_TRUE(tmux.WaitFor("key  97   0")) << term << "\n" << tmux.Capture();
    std::string screen = tmux.Capture();
    for (const char* expected :
         {"key   0  71", "key   0  79", "key   0  73", "key   0  81", "key   0  72", "key   0  80",
          "key   0  75", "key   0  77", "key   8   0", "key  13   0"}) {
      EXPECT_NE(screen.find(expected), std::string::npos) << term << ": " << expected << "\n"
                                                          << screen;
    }
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 0) << term;
  }
}

// An Esc with nothing after it is Esc: it is taken on its own, without waiting for a key to
// follow, and leaves nothing behind that would make the next key an Alt key. How soon after it
// "nothing" is decided is the key decoder's, tested without a clock; a bound on the time here
// would measure the machine's load.
TEST(BackendInTerminalTest, EscAloneIsTakenWithoutAKeyAfterIt) {
  ScratchDir dir;
  TmuxSession tmux(dir.path(), kProbe);
  ASSERT_TRUE(tmux.WaitFor("ready"));
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("key  27   0")) << tmux.Capture();
  tmux.SendKeys("x");
  ASSERT_TRUE(tmux.WaitFor("key 120   0")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("key   0  45"), std::string::npos) << tmux.Capture();  // Alt+X
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// The pane's rows joined by single blanks, trailing blanks dropped: text wrapped over rows reads
// as one line.
std::string JoinedRows(const std::string& screen) {
  std::string joined;
  std::size_t at = 0;
  while (at < screen.size()) {
    std::size_t end = screen.find('\n', at);
    std::string row = screen.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? screen.size() : end + 1;
    row.erase(row.find_last_not_of(' ') + 1);
    if (!row.empty()) {
      joined += (joined.empty() ? "" : " ") + row;
    }
  }
  return joined;
}

// The notice as the pane shows it for a terminal of `size`.
std::string NoticeFor(const std::string& size) {
  return "This program needs a terminal of at least 80x24; this one is " + size +
         ". Enlarge it, or press Esc or q to end.";
}

TEST(BackendInTerminalTest, ATooSmallTerminalShowsANoticeUntilEnlarged) {
  ScratchDir dir;
  TmuxSession tmux(dir.path(), kProbe);
  ASSERT_TRUE(tmux.WaitFor("ready"));
  // All of the notice can be read, down to 40 columns; one row or column short is too small.
  for (auto [width, height] :
       {std::pair{70, 20}, std::pair{40, 20}, std::pair{80, 23}, std::pair{79, 24}}) {
    tmux.Resize(width, height);
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    ASSERT_TRUE(tmux.WaitFor(size)) << tmux.Capture();
    EXPECT_NE(JoinedRows(tmux.Capture()).find(NoticeFor(size)), std::string::npos)
        << tmux.Capture();
  }
  tmux.SendKeys("x");  // dropped: nothing can be seen
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("[ Keys ]")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("needs a terminal"), std::string::npos);
  EXPECT_EQ(tmux.Capture().find("key 120"), std::string::npos);
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Esc and q on the notice end the program, as in a terminal that cannot show the screens, with a
// line that says why; before the program has started (started too small) and while it runs.
TEST(BackendInTerminalTest, EscAndQOnTheNoticeEndTheProgram) {
  for (const char* key : {"Escape", "q"}) {
    for (bool started_small : {true, false}) {
      ScratchDir dir;
      TmuxSession tmux(dir.path(), kProbe + " 2>err.txt", "xterm-256color", 80,
                       started_small ? 23 : 25);
      if (!started_small) {
        ASSERT_TRUE(tmux.WaitFor("ready"));
        tmux.Resize(60, 25);
      }
      std::string size = started_small ? "80x23" : "60x25";
      ASSERT_TRUE(tmux.WaitFor("needs a terminal")) << tmux.Capture();
      tmux.SendKeys(key);
      EXPECT_EQ(tmux.WaitForExit(), 2) << key << started_small;
      EXPECT_EQ(dir.Read("err.txt"), "key_probe: ended in a terminal of " + size +
                                         ", smaller than the 80x24 the screens need\n");
    }
  }
}

// A program started in a terminal too small begins as soon as it is large enough.
TEST(BackendInTerminalTest, AProgramStartedTooSmallBeginsWhenEnlarged) {
  ScratchDir dir;
  TmuxSession tmux(dir.path(), kProbe, "xterm-256color", 70, 20);
  ASSERT_TRUE(tmux.WaitFor("needs a terminal")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("ready"), std::string::npos);
  tmux.Resize(80, 24);
  ASSERT_TRUE(tmux.WaitFor("ready")) << tmux.Capture();
  tmux.SendKeys("a");
  ASSERT_TRUE(tmux.WaitFor("key  97   0")) << tmux.Capture();
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(BackendInTerminalTest, SignalsGiveTheTerminalBack) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    ScratchDir dir;
    // After the program, the shell tells whether the terminal is back in canonical mode.
    TmuxSession tmux(dir.path(),
                     kProbe + "; stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon");
    ASSERT_TRUE(tmux.WaitFor("ready"));
    int pid = tmux.Pid();
    ASSERT_GT(pid, 0);
    kill(pid, signal_number);
    ASSERT_TRUE(tmux.WaitFor("[exit")) << signal_number << "\n" << tmux.Capture();
    std::string screen = "\n" + tmux.Capture();
    EXPECT_NE(screen.find("\nicanon\n"), std::string::npos) << signal_number << "\n" << screen;
    EXPECT_EQ(screen.find("-icanon"), std::string::npos) << signal_number << "\n" << screen;
  }
}

// A shell with job control runs the program ($0) as its foreground job, as a user's shell does.
// When the job stops it says so, shows how the terminal was left, waits for a line and resumes
// the job with fg. (The tests' own shell has no job control: there a Ctrl-Z stop is never
// carried out, since the program's process group is orphaned.)
const char* const kJobControlShell =
    "set -m; \"$0\"; status=$?\n"
    "if [ $status -eq 148 ]; then\n"
    "  printf '\\n[stopped]\\n'; stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon\n"
    "  read -r _; fg >/dev/null; status=$?\n"
    "fi\n"
    "exit $status";

TEST(BackendInTerminalTest, SuspendAndResumeRedrawsAndKeysWork) {
  ScratchDir dir;
  TmuxSession tmux(dir.path(), "sh -c " + ShellQuote(kJobControlShell) + " " + ShellQuote(kProbe));
  ASSERT_TRUE(tmux.WaitFor("ready")) << tmux.Capture();
  std::string probe = RunCommand("pgrep -P " + std::to_string(tmux.Pid()));
  ASSERT_FALSE(probe.empty());
  const int pid = std::stoi(probe);
  tmux.SendKeys("C-z");
  ASSERT_TRUE(WaitForProcessState(pid, 'T')) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitFor("[stopped]")) << tmux.Capture();
  // Stopped, it has given the terminal back: canonical mode, its screen gone.
  std::string screen = "\n" + tmux.Capture();
  EXPECT_NE(screen.find("\nicanon\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("-icanon"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("[ Keys ]"), std::string::npos) << screen;
  // fg: running again, redrawn, and it takes keys.
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("[ Keys ]")) << tmux.Capture();
  EXPECT_NE(ProcessState(pid), 'T');
  tmux.SendKeys("b");
  ASSERT_TRUE(tmux.WaitFor("key  98   0")) << tmux.Capture();
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Waiting for a key, the program sleeps until one comes: it neither spins nor wakes to poll.
TEST(BackendInTerminalTest, AWaitingProgramUsesNoCpu) {
  ScratchDir dir;
  TmuxSession tmux(dir.path(), kProbe);
  ASSERT_TRUE(tmux.WaitFor("ready"));
  int pid = tmux.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForProcessState(pid, 'S')) << ProcessState(pid);
  EXPECT_TRUE(SleepsWhileWaiting(pid));
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(BackendInTerminalTest, AltKeysGlyphsAndPastesAreNeitherEscNorControlKeys) {
  ScratchDir dir;
  TmuxSession tmux(dir.path(), kProbe);
  ASSERT_TRUE(tmux.WaitFor("ready"));
  tmux.SendKeys("M-d");  // Esc and the letter in one write: Alt+D, the PC's 0 and 32
  ASSERT_TRUE(tmux.WaitFor("key   0  32")) << tmux.Capture();
  tmux.SendKeys("M-X");
  ASSERT_TRUE(tmux.WaitFor("key   0  45")) << tmux.Capture();
  // The glyphs of 8, 13 and 27 typed as characters, and a bracketed paste of "xy".
  tmux.SendKeys("-l '\xE2\x97\x98\xE2\x99\xAA\xE2\x86\x90'");
  tmux.SendKeys("-H 1b 5b 32 30 30 7e 78 79 1b 5b 32 30 31 7e");
  tmux.SendKeys("a");
  ASSERT_TRUE(tmux.WaitFor("key  97   0")) << tmux.Capture();
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("key 120   0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("key 121   0"), std::string::npos) << screen;
  for (const char* control : {"key   8", "key  13", "key  27", "key 100", "key  91"}) {
    EXPECT_EQ(screen.find(control), std::string::npos) << control << "\n" << screen;
  }
  tmux.SendKeys("Escape");  // alone, still Esc
  ASSERT_TRUE(tmux.WaitFor("key  27   0")) << tmux.Capture();
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(BackendInTerminalTest, WorkThatReadsNoKeyFollowsAResize) {
  ScratchDir dir;
  TmuxSession tmux(dir.path(), kProbe);
  ASSERT_TRUE(tmux.WaitFor("ready"));
  tmux.SendKeys("w");  // file operations without a key read, until STOP is there
  ASSERT_TRUE(tmux.WaitFor("working")) << tmux.Capture();
  tmux.Resize(70, 20);
  ASSERT_TRUE(tmux.WaitFor("needs a terminal")) << tmux.Capture();
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("[ Keys ]")) << tmux.Capture();
  std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("working"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("needs a terminal"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╚═══"), std::string::npos) << screen;  // the frame whole again
  dir.Write("STOP", "");
  ASSERT_TRUE(tmux.WaitFor("done")) << tmux.Capture();
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace twk::test
