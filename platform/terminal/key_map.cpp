// SPDX-License-Identifier: MIT
#include "platform/terminal/key_map.h"

#include <curses.h>

#include <string_view>

#include "platform/cp437.h"

namespace twk {

namespace {

// Maps curses key codes, including the keypad corners and the Find and Select keys that some
// terminals send for Home and End. A code with no PC counterpart gives nullopt, which the callers
// treat as no key.
std::optional<PcKey> FunctionKey(int code) {
  switch (code) {
    case KEY_UP:
      return PcKey::Extended(key::kUp);
    case KEY_DOWN:
      return PcKey::Extended(key::kDown);
    case KEY_LEFT:
      return PcKey::Extended(key::kLeft);
    case KEY_RIGHT:
      return PcKey::Extended(key::kRight);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return PcKey::Extended(key::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return PcKey::Extended(key::kEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return PcKey::Extended(key::kPgUp);
    case KEY_NPAGE:
    case KEY_C3:
      return PcKey::Extended(key::kPgDn);
    case KEY_IC:
      return PcKey::Extended(key::kIns);
    case KEY_DC:
      return PcKey::Extended(key::kDel);
    case KEY_B2:
      return PcKey::Extended(76);  // keypad centre
    case KEY_BACKSPACE:
      return PcKey::Char(key::kBackspace);
    case KEY_ENTER:
      return PcKey::Char(key::kEnter);
    default:
      break;
  }
  // curses numbers its function keys consecutively, so the distance from F1 is added to the first
  // PC code. F11 and F12 do not continue that run and have their own, 133 and 134.
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    return PcKey::Extended(static_cast<std::uint8_t>(key::kF1 + (code - KEY_F(1))));
  }
  if (code == KEY_F(11) || code == KEY_F(12)) {
    return PcKey::Extended(static_cast<std::uint8_t>(133 + (code - KEY_F(11))));
  }
  return std::nullopt;
}

}  // namespace

std::optional<PcKey> PcKeyOf(int code, bool function_key, bool utf8) {
  if (function_key) {
    return FunctionKey(code);
  }
  // Terminals differ in which of the two codes Backspace sends. This test and the one for Enter
  // must come before the general range below, which would pass 8, 10 and 13 on as plain
  // characters.
  if (code == 127 || code == 8) {
    return PcKey::Char(key::kBackspace);
  }
  if (code == '\n' || code == '\r') {
    return PcKey::Char(key::kEnter);
  }
  if (code > 0 && code < 127) {
    return PcKey::Char(static_cast<std::uint8_t>(code));
  }
  // Without UTF-8 a code from 128 up gives no key. With it the character is looked up in code page
  // 437: U+00E9 becomes byte 130.
  if (code >= 128 && utf8) {
    // A glyph of a byte below 32 (such as the glyphs of 8, 13 and 27) is a character typed or
    // pasted, never Backspace, Enter or Esc: it gives no key.
    if (auto byte = Cp437FromUnicode(static_cast<char32_t>(code)); byte && *byte >= 32) {
      return PcKey::Char(*byte);
    }
  }
  return std::nullopt;
}

std::optional<PcKey> AltKeyOf(int code) {
  // Scan codes of the PC keyboard's rows: Q to P, A to L, Z to M, and 1 to 0 with Alt.
  static constexpr std::string_view kKeyRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // The scan code of the first key in each row; the position in the row is added, so M, at index 6
  // of the third row, is 44 + 6 = 50.
  static constexpr int kFirstScan[] = {16, 30, 44};
  if (code >= 'A' && code <= 'Z') {
    code += 'a' - 'A';
  }
  for (int row = 0; row < 3; ++row) {
    std::size_t at = kKeyRows[row].find(static_cast<char>(code));
    // The search sees the code cut to one byte, so the range test is needed: 0x171 would otherwise
    // be found as 0x71, the letter q.
    if (code > 0 && code < 128 && at != std::string_view::npos) {
      return PcKey::Extended(static_cast<std::uint8_t>(kFirstScan[row] + static_cast<int>(at)));
    }
  }
  if (code >= '1' && code <= '9') {
    return PcKey::Extended(static_cast<std::uint8_t>(120 + (code - '1')));
  }
  // 0 stands after 9 on the keyboard, so it follows Alt+9 (128) and not Alt+1 (120).
  if (code == '0') {
    return PcKey::Extended(129);
  }
  return std::nullopt;
}

void KeyDecoder::Emit(std::optional<PcKey> key) {
  if (key) {
    keys_.push_back(*key);
  }
}

// Runs one input through the state machine; at most one key is queued per call. Function-key codes
// and characters overlap in meaning only by number, so each test for a character also checks
// function_key.
void KeyDecoder::Put(int code, bool function_key) {
  bool esc = !function_key && code == key::kEsc;
  switch (state_) {
    case State::kKey:
      if (esc) {
        // No key yet: the next Put or Idle decides what this Esc was.
        state_ = State::kEsc;
      } else {
        Emit(PcKeyOf(code, function_key, utf8_));
      }
      return;
    case State::kEsc:
      if (esc) {
        Emit(PcKey::Char(key::kEsc));  // the second Esc waits for what follows it in turn
      } else if (!function_key && code == '[') {
        state_ = State::kControlSequence;
      } else if (!function_key && code == 'O') {
        state_ = State::kShiftedSequence;
      } else {
        state_ = State::kKey;
        // The Esc is used up together with this input, even when the pair has no PC key and
        // nothing is queued.
        Emit(function_key ? std::nullopt : AltKeyOf(code));
      }
      return;
    case State::kControlSequence:
      // Parameters and intermediates (0x20-0x3F) run on; a final byte (0x40-0x7E) ends it.
      if (!function_key && code >= 0x20 && code <= 0x3F) {
        return;
      }
      // The state is reset before the input is put again, so that it is decoded as a fresh one and
      // the call cannot recurse further.
      state_ = State::kKey;
      if (function_key || code < 0x40 || code > 0x7E) {
        Put(code, function_key);  // not part of a sequence after all
      }
      return;
    case State::kShiftedSequence:
      state_ = State::kKey;
      if (function_key) {
        Put(code, function_key);
      }
      return;
  }
}

// Only a lone Esc becomes a key here; a sequence cut short is dropped, and the decoder starts
// afresh either way.
void KeyDecoder::Idle() {
  if (state_ == State::kEsc) {
    Emit(PcKey::Char(key::kEsc));
  }
  state_ = State::kKey;
}

std::optional<PcKey> KeyDecoder::Next() {
  if (keys_.empty()) {
    return std::nullopt;
  }
  PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

// The table is static, so the pointer stays valid after the call. Cursor keys are listed with both
// Esc [ and Esc O, since terminals switch between the two forms with their cursor-key mode. The
// count is derived from the array, so a new row needs no other change.
const ExtraSequence* ExtraSequences(int& count) {
  static const ExtraSequence kSequences[] = {
      {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME},
      {"\033[4~", KEY_END},   {"\033[8~", KEY_END},   {"\033[F", KEY_END},   {"\033OF", KEY_END},
      {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},
      {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
      {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
  };
  count = static_cast<int>(sizeof(kSequences) / sizeof(kSequences[0]));
  return kSequences;
}

}  // namespace twk
