// SPDX-License-Identifier: MIT
#include "platform/terminal/key_map.h"

#include <curses.h>

#include "platform/cp437.h"

namespace twk {

namespace {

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
  if (code == 127 || code == 8) {
    return PcKey::Char(key::kBackspace);
  }
  if (code == '\n' || code == '\r') {
    return PcKey::Char(key::kEnter);
  }
  if (code > 0 && code < 127) {
    return PcKey::Char(static_cast<std::uint8_t>(code));
  }
  if (code >= 128 && utf8) {
    if (auto byte = Cp437FromUnicode(static_cast<char32_t>(code))) {
      return PcKey::Char(*byte);
    }
  }
  return std::nullopt;
}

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
