// SPDX-License-Identifier: MIT
#pragma once
// The PC keyboard as the programs read it, and the interface a backend (the real terminal, or the
// scripted one of the tests) provides to the emulated PC.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/video.h"

namespace twk {

// One key: a character, or (extended) a zero byte followed by a scan code.
struct PcKey {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;

  static PcKey Char(std::uint8_t c) { return {c, 0}; }
  static PcKey Extended(std::uint8_t scan_code) { return {0, scan_code}; }
  bool IsExtended() const { return ch == 0; }
  // The key as the runtime's key string: one character, or a zero byte and the scan code.
  std::string Text() const;
  bool operator==(const PcKey&) const = default;
};

namespace key {
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kF1 = 59;  // F1-F10 are 59-68
}  // namespace key

class Backend {
 public:
  virtual ~Backend() = default;
  // Video memory changed; the backend may show it now or a little later.
  virtual void Changed(const Video& video) = 0;
  // Shows page 0 of video memory now.
  virtual void Show(const Video& video) = 0;
  // The rows the screens have: kRows, or more in a taller terminal (a terminal of kRows - 1
  // rows shows rows 2 on of kRows). ReadKey answers nothing at once when this changed while it
  // waited, so that the screens are laid out again for the new size.
  virtual int Rows() const { return kRows; }
  // The next key; waits at most timeout_ms for one (-1: as long as it takes, 0: not at all).
  // Waiting must not use the CPU.
  virtual std::optional<PcKey> ReadKey(int timeout_ms) = 0;
  // Hands the terminal to another program (the user's editor) until it ends, and shows the
  // screen again exactly as video memory holds it. Answers the program's exit status, or -1
  // when it could not run or was ended by a signal. A backend without a terminal runs the
  // program with none.
  virtual int RunProgram(const std::vector<std::string>& argv);
};

class Keyboard {
 public:
  Keyboard(Backend& backend, const Video& video) : backend_(backend), video_(video) {}

  // The key if one was pressed, without waiting.
  std::optional<PcKey> Inkey();
  // Waits for a key; the screen is shown first.
  PcKey WaitKey();
  // Waits at most timeout_ms for a key without taking it: true when one is there. A change of
  // the terminal's rows ends the wait early, after on_resize has laid the screen out anew.
  bool KeyWaiting(int timeout_ms);
  // Called with the new rows when the backend's rows differ from the video mode's.
  void SetOnResize(std::function<void(int rows)> on_resize) { on_resize_ = std::move(on_resize); }

 private:
  bool FollowTerminal();

  Backend& backend_;
  const Video& video_;
  std::optional<PcKey> pending_;
  std::function<void(int)> on_resize_;
};

}  // namespace twk
