// SPDX-License-Identifier: MIT
#pragma once
// Code page 437: the glyph of every byte as a Unicode character, and back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace twk {

// The glyph of each byte. Byte 0 is drawn as a blank; 1-31 and 127 are glyphs, never controls.
extern const std::array<char32_t, 256> kCp437;

// UTF-8 of one byte's glyph.
std::string Cp437ToUtf8(std::uint8_t byte);
std::string Cp437ToUtf8(std::string_view bytes);
// The byte whose glyph is the character (a blank for byte 0 maps to 32), if any.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t character);
// A plain ASCII stand-in for terminals that cannot show the glyph: frames as + - |, blocks as #.
char Cp437ToAscii(std::uint8_t byte);
// Text in code page 437 for a line where only ASCII can be shown (a C locale): letters without
// their accents, frames and blocks as Cp437ToAscii draws them.
std::string Cp437ToAsciiText(std::string_view bytes);
// UTF-8 encoding of one character.
std::string Utf8(char32_t character);
// The characters of UTF-8 text; each broken sequence is one U+FFFD.
std::u32string Utf8Characters(std::string_view text);
// True when the bytes are valid UTF-8.
bool IsUtf8(std::string_view bytes);
// The ASCII that stands in for a character the code page lacks: ' " - ... for the typographic
// quotes, dashes and the ellipsis, else "?".
std::string AsciiStandIn(char32_t character);
// Code page 437 for UTF-8 text; AsciiStandIn for what the code page cannot show.
std::string Utf8ToCp437(std::string_view text);
// The same, added to the end of `out`.
void AppendUtf8AsCp437(std::string_view text, std::string& out);

}  // namespace twk
