// SPDX-License-Identifier: MIT
#include "tests/terminal/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace twk::test {

// Reads the pipe to its end before pclose, so the command can't stall on a full pipe. Only
// standard output is returned; a caller that wants error text adds 2>&1 to the command, as Tmux
// does. A command ended by a signal gives status -1, and a null status skips the result.
std::string RunCommand(const std::string& command, int* status) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    throw std::runtime_error("cannot run " + command);
  }
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    out.append(buffer.data(), got);
  }
  int rc = pclose(pipe);
  if (status != nullptr) {
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  return out;
}

// A single quote can't be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. An empty word gives '', which still
// counts as one argument.
std::string ShellQuote(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

namespace {

// A file of the process in /proc ("stat", "status"); "" when the process is gone.
std::string ProcFile(int pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string StatOf(int pid) {
  return ProcFile(pid, "stat");
}

// Field n (from 3) of a stat text, counted after the command name; "" when it has fewer.
std::string StatField(std::string_view stat, int n) {
  // The command name sits in parentheses and may itself hold spaces or ')', so counting starts
  // after the last ')'. In "7 (a b) S 1", field 3 is "S" and field 4 is "1".
  std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) {
    return "";
  }
  std::istringstream fields{std::string(stat.substr(close + 1))};
  std::string field;
  for (int i = 3; i <= n && fields >> field; ++i) {
    if (i == n) {
      return field;
    }
  }
  return "";
}

}  // namespace

// The condition is tested before each sleep, so one that already holds returns at once. With a
// timeout of 0 it is never tested and the result is false.
bool PollUntil(const std::function<bool()>& holds, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (holds()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

long CpuTicksOf(std::string_view stat) {
  std::string utime = StatField(stat, 14);
  std::string stime = StatField(stat, 15);
  // User plus system time, in clock ticks. A process that is gone counts as 0, not as an error.
  return utime.empty() || stime.empty() ? 0 : std::stol(utime) + std::stol(stime);
}

long CpuTicks(int pid) {
  return CpuTicksOf(StatOf(pid));
}

long VoluntarySwitchesOf(std::string_view status) {
  constexpr std::string_view kLine = "voluntary_ctxt_switches:";
  for (std::size_t at = 0; at < status.size();) {
    std::size_t end = status.find('\n', at);
    std::string_view line = status.substr(at, end == std::string_view::npos ? end : end - at);
    // Comparing from the start of the line keeps "nonvoluntary_ctxt_switches:" from matching,
    // which a plain search for the text would find.
    if (line.substr(0, kLine.size()) == kLine) {
      return std::stol(std::string(line.substr(kLine.size())));
    }
    at = end == std::string_view::npos ? status.size() : end + 1;
  }
  return -1;
}

Activity ActivityOver(int pid, int window_ms) {
  auto switches = [pid] {
    long count = VoluntarySwitchesOf(ProcFile(pid, "status"));
    if (count < 0) {
      // Without this, a process that ended would look like one that is perfectly idle, since its
      // missing tick count reads as 0.
      throw std::runtime_error("process " + std::to_string(pid) + " is gone");
    }
    return count;
  };
  auto start = std::chrono::steady_clock::now();
  long ticks = CpuTicks(pid);
  long sleeps = switches();
  std::this_thread::sleep_for(std::chrono::milliseconds(window_ms));
  Activity activity;
  activity.wakeups = switches() - sleeps;
  double cpu =
      static_cast<double>(CpuTicks(pid) - ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  // Divides by the time that really passed, as the sleep may overrun window_ms. At 100 ticks a
  // second, 10 ticks over 2 seconds give a share of 0.05.
  activity.cpu_share =
      cpu / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return activity;
}

char ProcessState(int pid) {
  std::string state = StatField(StatOf(pid), 3);
  return state.empty() ? '\0' : state[0];
}

::testing::AssertionResult SleepsWhileWaiting(int pid) {
  Activity waiting = ActivityOver(pid, 2000);
  char state = ProcessState(pid);
  // Two wakeups in the 2 seconds are tolerated; a loop polling every 20 ms would make about 100.
  if (waiting.cpu_share < 0.2 && waiting.wakeups <= 2 && state == 'S') {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "CPU share " << waiting.cpu_share << ", "
                                       << waiting.wakeups << " wakeups, state '" << state << "'";
}

bool WaitForProcessState(int pid, char state, int timeout_ms) {
  return PollUntil([&] { return ProcessState(pid) == state; }, timeout_ms);
}

TmuxSession::TmuxSession(const std::string& directory, const std::string& command,
                         const std::string& term, int width, int height) {
  static int counter = 0;
  // The process id and the counter give each session its own socket, and so its own tmux server,
  // which the destructor can kill without touching other sessions.
  socket_ = "twk-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  config_ = "/tmp/" + socket_ + ".conf";
  // The temporary stream closes at the end of this statement, so the settings are on disk before
  // tmux reads them. With no status line, the pane gets the full height.
  std::ofstream(config_) << "set -g status off\n";
  // The shell stays after the program so that everything it printed last reaches the pane; it
  // then tells the exit status.
  std::string shell = "cd " + ShellQuote(directory) + " && TERM=" + term + " LANG=C.UTF-8 " +
                      "LC_ALL=C.UTF-8 " + command + "; printf '\\n[exit %d]' $?; exec sleep 3600";
  Tmux("-f " + config_ + " new-session -d -s main -x " + std::to_string(width) + " -y " +
       std::to_string(height) + " " + ShellQuote(shell));
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
  std::remove(config_.c_str());
}

std::string TmuxSession::Tmux(const std::string& arguments, int* status) {
  return RunCommand("tmux -L " + socket_ + " " + arguments + " 2>&1", status);
}

void TmuxSession::SendKeys(const std::string& keys) {
  // The keys go to the shell unquoted, so "ALPHA Enter" arrives as two arguments, typed text and a
  // key name. Literal text with special characters must bring its own quotes.
  Tmux("send-keys -t main " + keys);
}

void TmuxSession::Resize(int width, int height) {
  Tmux("resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height));
}

std::string TmuxSession::Capture(bool colours) {
  return Tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t main");
}

bool TmuxSession::WaitFor(std::string_view text, int timeout_ms) {
  return PollUntil([&] { return Capture().find(text) != std::string::npos; }, timeout_ms);
}

// Succeeds at once if the text has not appeared yet, so wait for it with WaitFor first.
bool TmuxSession::WaitUntilGone(std::string_view text, int timeout_ms) {
  return PollUntil([&] { return Capture().find(text) == std::string::npos; }, timeout_ms);
}

int TmuxSession::WaitForExit(int timeout_ms) {
  if (!WaitFor("[exit ", timeout_ms)) {
    return -1;
  }
  std::string screen = Capture();
  // Skips the six characters of "[exit " and stoi stops at the bracket: "[exit 1]" gives 1.
  return std::stoi(screen.substr(screen.rfind("[exit ") + 6));
}

int TmuxSession::Pid() {
  // The pane's own process is the shell, and the program runs as its child. Once the program ends,
  // the shell becomes the sleep and has no child, so the result is -1.
  std::string shell = Tmux("display-message -p -t main '#{pane_pid}'");
  std::string child = RunCommand("pgrep -P " + std::to_string(std::stoi(shell)));
  return child.empty() ? -1 : std::stoi(child);
}

}  // namespace twk::test
