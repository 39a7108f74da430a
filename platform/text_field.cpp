// SPDX-License-Identifier: MIT
#include "platform/text_field.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace twk {

std::string_view Mid(std::string_view text, std::size_t from, std::size_t count) {
  // Tested before the subtraction and substr: a `from` of 0 would wrap to a huge position, and
  // substr throws for a start past the end. Mid("ABCDE", 4, 9) gives "DE", and `from` 6 gives an
  // empty view.
  if (from < 1 || from > text.size()) {
    return {};
  }
  return text.substr(from - 1, count);
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) {
    out.resize(width, ' ');
  }
  return out;
}

std::string Fixed(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

void PutFixed(char* out, std::string_view text, std::size_t width) {
  std::size_t kept = std::min(text.size(), width);
  // No terminating NUL is written, so `out` needs room for exactly `width` bytes.
  std::copy_n(text.data(), kept, out);
  std::memset(out + kept, ' ', width - kept);
}

bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view TrimmedView(std::string_view text) {
  // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and be
  // trimmed as blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool SameFolded(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAscii(x) == UpperAscii(y);
         });
}

bool StartsFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameFolded(text.substr(0, prefix.size()), prefix);
}

bool EndsFolded(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         SameFolded(text.substr(text.size() - suffix.size()), suffix);
}

namespace {

// The length of the valid UTF-8 sequence at the start of the text and its character, or 0.
std::size_t Utf8Sequence(std::string_view text, char32_t& character) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so the text must not be empty; Printable calls only with `at`
  // inside its text.
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0 || length > text.size()) {
    return 0;
  }
  // The shift leaves the lead byte's payload bits: for length 3 the mask is 0x0F, so E2 82 AC
  // starts as 2, then becomes 0x82 and 0x20AC.
  character = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      return 0;
    }
    character = (character << 6) | (byte(i) & 0x3F);
  }
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and is refused.
  if (character < kLeast[length] || (character >= 0xD800 && character <= 0xDFFF) ||
      character > 0x10FFFF) {
    return 0;
  }
  return length;
}

bool IsControl(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

}  // namespace

std::string Printable(std::string_view text, bool utf8) {
  // Valid UTF-8 as a whole is taken as UTF-8; anything else is code page 437, byte by byte.
  bool is_utf8 = true;
  for (std::size_t at = 0; at < text.size() && is_utf8;) {
    char32_t character = 0;
    std::size_t length = Utf8Sequence(text.substr(at), character);
    // A length of 0 leaves `at` in place, but clears the flag that ends the loop.
    is_utf8 = length > 0;
    at += length;
  }
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    char32_t character = static_cast<unsigned char>(text[at]);
    std::size_t length = is_utf8 ? Utf8Sequence(text.substr(at), character) : 1;
    // Bytes below 0x80 skip the table, so control codes stay recognizable to the test below.
    if (!is_utf8 && character >= 0x80) {
      character = kCp437[character];
    }
    if (IsControl(character) || (!utf8 && character >= 0x80)) {
      out += '?';
    } else if (character < 0x80) {
      out += static_cast<char>(character);
    } else {
      out += Utf8(character);
    }
    at += length;
  }
  return out;
}

std::string Grouped(std::int64_t number) {
  std::string digits = std::to_string(number);
  std::size_t first = digits.front() == '-' ? 1 : 0;
  // Signed, since the start is negative for one or two digits. Working from the right keeps the
  // positions still to come valid: "-1234567" gets commas at 5, then 2, giving "-1,234,567".
  // Stopping at `first` keeps "-123" from becoming "-,123".
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3;
       at > static_cast<std::ptrdiff_t>(first); at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

}  // namespace twk
