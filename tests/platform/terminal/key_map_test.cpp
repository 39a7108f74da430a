// SPDX-License-Identifier: MIT
#include "platform/terminal/key_map.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace twk {
namespace {

TEST(KeyMapTest, TerminalKeysBecomePcKeys) {
  struct Case {
    int code;
    bool function_key;
    std::optional<PcKey> key;
  };
  const Case cases[] = {
      {KEY_UP, true, PcKey::Extended(72)},
      {KEY_DOWN, true, PcKey::Extended(80)},
      {KEY_LEFT, true, PcKey::Extended(75)},
      {KEY_RIGHT, true, PcKey::Extended(77)},
      {KEY_PPAGE, true, PcKey::Extended(73)},
      {KEY_NPAGE, true, PcKey::Extended(81)},
      {KEY_HOME, true, PcKey::Extended(71)},
      {KEY_END, true, PcKey::Extended(79)},
      {KEY_FIND, true, PcKey::Extended(71)},
      {KEY_SELECT, true, PcKey::Extended(79)},
      {KEY_IC, true, PcKey::Extended(82)},
      {KEY_DC, true, PcKey::Extended(83)},
      {KEY_F(1), true, PcKey::Extended(59)},
      {KEY_F(10), true, PcKey::Extended(68)},
      {KEY_BACKSPACE, true, PcKey::Char(8)},
      {127, false, PcKey::Char(8)},
      {8, false, PcKey::Char(8)},
      {'\r', false, PcKey::Char(13)},
      {'\n', false, PcKey::Char(13)},
      {KEY_ENTER, true, PcKey::Char(13)},
      {27, false, PcKey::Char(27)},
      {'a', false, PcKey::Char('a')},
      {0x00E9, false, PcKey::Char(130)},
      {0x4E00, false, std::nullopt},
      {KEY_MOUSE, true, std::nullopt},
      {0, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyOf(c.code, c.function_key, true), c.key) << "code " << c.code;
  }
  EXPECT_EQ(PcKeyOf(0x00E9, false, false), std::nullopt);  // no glyph input without UTF-8
}

TEST(KeyMapTest, ExtraSequencesCoverHomeAndEndAsTmuxAndPuttySendThem) {
  int count = 0;
  const ExtraSequence* extra = ExtraSequences(count);
  auto code_of = [&](std::string_view sequence) {
    for (int i = 0; i < count; ++i) {
      if (sequence == extra[i].sequence) {
        return extra[i].curses_key;
      }
    }
    return 0;
  };
  EXPECT_EQ(code_of("\033[1~"), KEY_HOME);
  EXPECT_EQ(code_of("\033[4~"), KEY_END);
  EXPECT_EQ(code_of("\033[H"), KEY_HOME);
  EXPECT_EQ(code_of("\033OF"), KEY_END);
  EXPECT_EQ(code_of("\033[5~"), KEY_PPAGE);
  EXPECT_EQ(code_of("\033[6~"), KEY_NPAGE);
}

}  // namespace
}  // namespace twk
