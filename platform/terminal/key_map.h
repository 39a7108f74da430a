// SPDX-License-Identifier: MIT
#pragma once
// Terminal input to PC keys. Pure: no terminal is touched, so the tests drive it directly.

#include <deque>
#include <optional>

#include "platform/keyboard.h"

namespace twk {

// A key as curses delivers it: a function-key code (KEY_UP, ...) when `function_key` is set,
// otherwise a character. Keys with no PC meaning give nothing.
std::optional<PcKey> PcKeyOf(int code, bool function_key, bool utf8);

// Turns what the terminal sends into PC keys, for the keys a PC keyboard never sent. A terminal
// sends Alt+key as Esc followed at once by the key: an Esc that comes together with the next
// input is that one Alt key (the PC's extended Alt key for letters and digits, nothing for the
// rest), and Esc followed by '[' or 'O' begins a sequence curses did not know (a function key
// of its own, the marks around a bracketed paste), which gives no key; what a paste holds comes
// as typed keys. An Esc alone, or followed by another Esc, is Esc.
class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  // One input as curses delivers it (see PcKeyOf).
  void Put(int code, bool function_key);
  // Nothing more came at once: an Esc still waiting for what follows it is Esc.
  void Idle();
  // True while an Esc or a sequence waits for the input that comes together with it; the caller
  // then reads on without waiting and calls Idle when nothing is there.
  bool Waiting() const { return state_ != State::kKey; }
  // The next key decoded, in order.
  std::optional<PcKey> Next();

 private:
  enum class State { kKey, kEsc, kControlSequence, kShiftedSequence };
  void Emit(std::optional<PcKey> key);

  bool utf8_;
  State state_ = State::kKey;
  std::deque<PcKey> keys_;
};

// The PC's extended key for Alt with the character (Alt+D is 0 and 32), for letters and digits.
std::optional<PcKey> AltKeyOf(int code);

// The escape sequences that terminals such as tmux and PuTTY send for Home, End and the other
// editing keys under TERM=xterm but that terminfo may not list, with the curses key each means.
struct ExtraSequence {
  const char* sequence;
  int curses_key;
};
const ExtraSequence* ExtraSequences(int& count);

}  // namespace twk
