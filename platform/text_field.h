// SPDX-License-Identifier: MIT
#pragma once
// Texts in fixed-width fields, as the programs' runtime handles them: the fields of records and
// captures, the columns of the screens' lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace twk {

// `count` characters from character `from` (counted from 1), as far as the text goes; nothing
// when `from` lies outside the text.
std::string_view Mid(std::string_view text, std::size_t from, std::size_t count);
// The text padded with blanks on the right to at least `width` characters; a longer one whole.
std::string Padded(std::string_view text, std::size_t width);
// The text cut or padded with blanks on the right to exactly `width` characters.
std::string Fixed(std::string_view text, std::size_t width);
// Writes the text cut or padded with blanks to exactly `width` characters at `out`.
void PutFixed(char* out, std::string_view text, std::size_t width);
// True when the text holds nothing but blanks (code 32), or nothing at all.
bool IsBlankText(std::string_view text);
// The text without the blanks (codes 32 and below: NUL, tabs and the other control codes
// included) at both ends.
std::string_view TrimmedView(std::string_view text);
// A letter a-z as its capital; any other byte as it is. Names of files, members, boards and
// callers are compared through it, never through the locale.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// True when the two texts are the same but for the case of the letters a-z.
bool SameFolded(std::string_view a, std::string_view b);
// True when the text begins with the prefix, the case of the letters a-z aside.
bool StartsFolded(std::string_view text, std::string_view prefix);
// True when the text ends with the suffix, the case of the letters a-z aside.
bool EndsFolded(std::string_view text, std::string_view suffix);
// A whole number with its digits in groups of three, as people read counts: "1,880".
std::string Grouped(std::int64_t number);
// A text from outside (a server's reply, a board's file name) for a line on a terminal: UTF-8
// where it is valid UTF-8, else read as code page 437; every control code, C0 and C1 and DEL,
// made "?", so that none reaches the terminal as such. Where the terminal takes no UTF-8 (`utf8`
// false), every character beyond ASCII is "?" too.
std::string Printable(std::string_view text, bool utf8 = true);

}  // namespace twk
