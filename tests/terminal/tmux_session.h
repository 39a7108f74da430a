// SPDX-License-Identifier: MIT
#pragma once
// A program of the suite in a real terminal: a private tmux server with one 80x25 pane.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace twk::test {

// The built programs and the bundled examples.
inline const std::string kScan = std::string(TWK_BINARY_DIR) + "/twkscan";
inline const std::string kSetup = std::string(TWK_BINARY_DIR) + "/twksetup";
inline const std::string kExamples = std::string(TWK_SOURCE_DIR) + "/examples";

// Runs a shell command and answers what it printed; the exit status goes to *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// Quotes a word for the shell.
std::string ShellQuote(std::string_view word);

// User plus system CPU time of a process so far, in clock ticks.
long CpuTicks(int pid);
// The same from the text of a /proc/<pid>/stat file. The command name (field 2, in parentheses)
// may hold blanks and parentheses of its own, so the fields are counted from its last ')'.
long CpuTicksOf(std::string_view stat);
// The count of voluntary context switches in the text of a /proc/<pid>/status file: how often
// the process went to sleep. -1 when the text has no such line.
long VoluntarySwitchesOf(std::string_view status);
// What a process did over a stretch of wall-clock time of about window_ms: the share of the
// stretch it ran on a CPU (spinning comes near 1 on an idle machine) and how often it woke and
// went back to sleep (a process that waits for input without a timeout does not at all). A busy
// machine adds to neither: a process that sleeps uses no CPU and gets no wakeups from others.
struct Activity {
  double cpu_share = 0;
  long wakeups = 0;
};
Activity ActivityOver(int pid, int window_ms);
// Success when the process, which waits for a key, sleeps on through two seconds: under a fifth
// of them on a CPU, two wakeups at most, and asleep at the end.
::testing::AssertionResult SleepsWhileWaiting(int pid);
// The one-letter state of a process (field 3 of its stat file: 'S' asleep, 'T' stopped), or 0.
char ProcessState(int pid);
// Waits until the process is in the state; false after the timeout.
bool WaitForProcessState(int pid, char state, int timeout_ms = 5000);
// Polls until `holds` is true; false after the timeout.
bool PollUntil(const std::function<bool()>& holds, int timeout_ms = 5000);

class TmuxSession {
 public:
  // Starts `command` in `directory` under TERM=term in a pane of width x height.
  TmuxSession(const std::string& directory, const std::string& command,
              const std::string& term = "xterm-256color", int width = 80, int height = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names or literal text, as send-keys takes them.
  void SendKeys(const std::string& keys);
  void Resize(int width, int height);
  // The visible pane; with colours, the SGR sequences tmux uses for them.
  std::string Capture(bool colours = false);
  // Polls the pane until the text shows; false after the timeout.
  bool WaitFor(std::string_view text, int timeout_ms = 5000);
  // Polls the pane until the text is gone from it; false after the timeout.
  bool WaitUntilGone(std::string_view text, int timeout_ms = 5000);
  // Waits for the program to end; its exit status, or -1 after the timeout.
  int WaitForExit(int timeout_ms = 5000);
  // The program's process id while it runs.
  int Pid();

 private:
  std::string Tmux(const std::string& arguments, int* status = nullptr);
  std::string socket_;
  std::string config_;
};

}  // namespace twk::test
