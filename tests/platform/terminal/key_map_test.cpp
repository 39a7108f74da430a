// SPDX-License-Identifier: MIT
#include "platform/terminal/key_map.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace twk {
namespace {

TEST(KeyMapTest, TerminalKeysBecomePcKeys) {
  struct Case {
    int code;
    // Tells a curses key code from a character, since the number alone does not say which of the
    // two it is.
    bool function_key;
    std::optional<PcKey> key;
  };
  // Different codes for one key meet in one PC key: 127, 8 and KEY_BACKSPACE give 8, and CR, LF
  // and KEY_ENTER give 13. A character becomes its code page 437 byte, so 0xE9 gives 130. One
  // without such a byte, like 0x4E00, gives no key.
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

TEST(KeyMapTest, EscWithWhatCameTogetherWithItIsOneKey) {
  struct Input {
    int code;
    bool function_key = false;
  };
  struct Case {
    const char* what;
    std::vector<Input> burst;  // what arrived together; then nothing more
    std::vector<PcKey> keys;
  };
  auto text = [](std::string_view bytes) {
    std::vector<Input> inputs;
    for (char c : bytes) {
      // The cast keeps the code from being negative where char is signed.
      inputs.push_back({static_cast<unsigned char>(c)});
    }
    return inputs;
  };
  // Some literals are split because a hex escape takes every hex digit that follows: "\x1bd" would
  // be one character. Of two Escs the first stands alone and the second joins what follows, so Esc
  // Esc x gives 27 and then Alt+X. Glyphs that picture control codes are dropped, so that entering
  // one does not act as Backspace or Enter.
  const Case cases[] = {
      {"Esc alone", text("\x1b"), {PcKey::Char(27)}},
      {"Esc Esc", text("\x1b\x1b"), {PcKey::Char(27), PcKey::Char(27)}},
      {"Alt+D",
       text("\x1b"
            "d"),
       {PcKey::Extended(32)}},
      {"Alt+Shift+D",
       text("\x1b"
            "D"),
       {PcKey::Extended(32)}},
      {"Alt+Q, Alt+M, Alt+1, Alt+0",
       text("\x1bq\x1bm\x1b"
            "1\x1b"
            "0"),
       {PcKey::Extended(16), PcKey::Extended(50), PcKey::Extended(120), PcKey::Extended(129)}},
      {"Alt+- and Alt+Enter", text("\x1b-\x1b\r"), {}},
      {"Alt+Up", {{27}, {KEY_UP, true}}, {}},
      {"Esc then a letter",
       text("\x1b\x1b"
            "x"),
       {PcKey::Char(27), PcKey::Extended(45)}},
      {"bracketed paste",
       text("\x1b[200~xy\r\x1b[201~"),
       {PcKey::Char('x'), PcKey::Char('y'), PcKey::Char(13)}},
      {"unknown sequences",
       text("\x1b[1;5C\x1bOP\x1b[I"
            "a"),
       {PcKey::Char('a')}},
      {"a sequence cut by a key", {{27}, {'['}, {KEY_UP, true}}, {PcKey::Extended(72)}},
      {"Alt+[ alone", text("\x1b["), {}},
      {"glyphs of 8, 13, 27 and 1", {{0x25D8}, {0x266A}, {0x2190}, {0x263A}}, {}},
      {"other glyphs", {{0x00E9}, {0x2302}}, {PcKey::Char(130), PcKey::Char(127)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(true);
    std::vector<PcKey> keys;
    for (const Input& input : c.burst) {
      decoder.Put(input.code, input.function_key);
      // One input may release no key or several, so the decoder is emptied after each.
      while (auto key = decoder.Next()) {
        keys.push_back(*key);
      }
    }
    // An Esc or "\x1b[" at the end may still be the start of something longer, so the decoder
    // holds it back. Idle says that nothing more came: the Esc becomes a key, the unfinished
    // sequence gives none.
    EXPECT_EQ(decoder.Waiting(), c.burst.back().code == 27 || c.burst.back().code == '[') << c.what;
    decoder.Idle();
    while (auto key = decoder.Next()) {
      keys.push_back(*key);
    }
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_FALSE(decoder.Waiting()) << c.what;
  }
}

TEST(KeyMapTest, ExtraSequencesCoverHomeAndEndAsTmuxAndPuttySendThem) {
  int count = 0;
  // The call also sets `count`, which the lambda reads by reference, so it has to come before any
  // lookup.
  const ExtraSequence* extra = ExtraSequences(count);
  auto code_of = [&](std::string_view sequence) {
    for (int i = 0; i < count; ++i) {
      if (sequence == extra[i].sequence) {
        return extra[i].curses_key;
      }
    }
    // 0 is none of the key codes expected below, so a sequence missing from the table fails its
    // check.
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
