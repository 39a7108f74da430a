// SPDX-License-Identifier: MIT
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace twk {
namespace {

TEST(Cp437Test, EveryByteHasItsOwnGlyphAndMapsBack) {
  std::set<char32_t> glyphs;
  // Byte 0 is left out because it shares the blank with byte 32, and a blank maps back to 32, so 0
  // cannot make the round trip.
  for (int byte = 1; byte < 256; ++byte) {
    auto b = static_cast<std::uint8_t>(byte);
    char32_t glyph = kCp437[b];
    EXPECT_GE(glyph, 32u) << "byte " << byte << " must not reach the terminal as a control";
    EXPECT_TRUE(glyphs.insert(glyph).second) << "byte " << byte << " shares its glyph";
    EXPECT_EQ(Cp437FromUnicode(glyph), b) << "byte " << byte;
  }
  EXPECT_EQ(kCp437[0], U' ');
  EXPECT_EQ(Cp437FromUnicode(U' '), 32);
  // A character outside the table yields no value rather than a substitute byte.
  EXPECT_FALSE(Cp437FromUnicode(U'\u4e00').has_value());
}

TEST(Cp437Test, FramesAndArrowsAsTheScreensUseThem) {
  EXPECT_EQ(Cp437ToUtf8(std::string("\xc9\xcd\xbb\xba\xc8\xbc", 6)), "╔═╗║╚╝");
  EXPECT_EQ(Cp437ToUtf8(std::string("\xda\xc4\xbf\xb3\xc0\xd9", 6)), "┌─┐│└┘");
  EXPECT_EQ(Cp437ToUtf8(std::string("\x18\x19\xdd\xdc\xde\xdf", 6)), "↑↓▌▄▐▀");
  // 201, 205 and 186 are the double corner, horizontal and vertical drawn above as 0xC9, 0xCD and
  // 0xBA.
  EXPECT_EQ(Cp437ToAscii(201), '+');
  EXPECT_EQ(Cp437ToAscii(205), '-');
  EXPECT_EQ(Cp437ToAscii(186), '|');
  EXPECT_EQ(Cp437ToAscii('A'), 'A');
}

// Every byte becomes printable ASCII for a line on an ASCII terminal: no control code, no byte
// above 126; letters keep their letter.
TEST(Cp437Test, AsciiTextIsPrintableAndKeepsTheLetters) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    all += static_cast<char>(byte);
  }
  for (char c : Cp437ToAsciiText(all)) {
    // Where char is signed, bytes from 128 up are negative and fail the lower bound; where it is
    // unsigned, they fail the upper one.
    EXPECT_TRUE(c >= 32 && c < 127) << static_cast<int>(static_cast<unsigned char>(c));
  }
  // The text can grow, since 0xE1 becomes two letters. The literal is broken after 0x80 and 0x9A
  // because "a" and "b" would be read as hex digits.
  EXPECT_EQ(Cp437ToAsciiText("\x80"
                             "af\x82 \x9A"
                             "ber \xA4"
                             "u \xE1 \xB0\xDB"),
            "Cafe Uber nu ss ##");
}

}  // namespace
}  // namespace twk
