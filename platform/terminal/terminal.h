// SPDX-License-Identifier: MIT
#pragma once
// The real terminal, through ncursesw: shows page 0 of video memory and reads PC keys. The only
// code that talks to the terminal; no curses type leaves this folder.

#include <chrono>
#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/pc.h"

namespace twk {

// The exit status of a program ended from the notice of a terminal too small for the screens,
// as of one started in a terminal that cannot show them.
inline constexpr int kEndedTooSmall = 2;

class TerminalBackend : public Backend {
 public:
  // Whether the terminal's type (TERM) can show the screen, asked before curses takes the
  // terminal, so that a program refuses it before it touches any file: false and the reason for
  // an unknown type and for one without cursor addressing (dumb, hardcopy terminals).
  static bool UsableType(std::string& error);
  // Sets the terminal up; nothing and a reason when it cannot be used.
  static std::unique_ptr<TerminalBackend> Open(std::string& error);
  ~TerminalBackend() override;

  void Changed(const Video& video) override;
  void Show(const Video& video) override;
  // In a terminal too small for the screens (below 80x24) keys are dropped but Esc and q, which
  // end the program (EndProgram with kEndedTooSmall).
  std::optional<PcKey> ReadKey(int timeout_ms) override;
  int Rows() const override;
  // Shows the notice of a terminal too small for the screens until it is large enough; Esc and
  // q end the program there.
  void WaitForRoom();
  // After the program was ended from the notice: a line that says why; empty otherwise.
  std::string EndNote() const;
  int RunProgram(const std::vector<std::string>& argv) override;
  // Gives the terminal back and leaves the last screen readable in it.
  void Restore();

  struct Impl;

 private:
  explicit TerminalBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace twk
