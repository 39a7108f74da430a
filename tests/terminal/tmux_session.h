// SPDX-License-Identifier: MIT
#pragma once
// A program of the suite in a real terminal: a private tmux server with one 80x25 pane.

#include <string>
#include <string_view>

namespace twk::test {

// Runs a shell command and answers what it printed; the exit status goes to *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// Quotes a word for the shell.
std::string ShellQuote(std::string_view word);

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
