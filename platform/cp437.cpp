// SPDX-License-Identifier: MIT
#include "platform/cp437.h"

#include <unordered_map>

namespace twk {

// clang-format off
const std::array<char32_t, 256> kCp437 = {
  U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
  U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
  U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
  U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
  U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
  U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
  U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
  U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
  U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
  U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
  U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
  U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
  U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
  U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
  U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
  U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
  U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
  U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
  U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
  U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
  U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
  U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
  U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
  U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
  U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
  U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

std::string Utf8(char32_t c) {
  // The lead byte tells the length and holds the top bits; each byte after it holds six more bits
  // under the mark 0x80. U+2588 takes the three-byte branch: 0xE0 | 0x2, 0x80 | 0x16 and 0x80 |
  // 0x08 give E2 96 88.
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string Cp437ToUtf8(std::uint8_t byte) {
  return Utf8(kCp437[byte]);
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // Room for one byte per glyph, which is enough for ASCII only; a frame or block glyph takes
  // three bytes in UTF-8, so the string may still grow.
  out.reserve(bytes.size());
  for (char c : bytes) {
    out += Cp437ToUtf8(static_cast<std::uint8_t>(c));
  }
  return out;
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t character) {
  // Built once, on the first call, and never deleted, so it can still be used by code that runs
  // while the process shuts down. The language makes this initialisation safe when several threads
  // call at once.
  static const auto* reverse = [] {
    auto* map = new std::unordered_map<char32_t, std::uint8_t>;
    // Byte 0 shares the blank with 32; 32 is the one typed.
    for (int byte = 255; byte >= 1; --byte) {
      (*map)[kCp437[static_cast<std::size_t>(byte)]] = static_cast<std::uint8_t>(byte);
    }
    return map;
  }();
  auto it = reverse->find(character);
  if (it == reverse->end()) {
    return std::nullopt;
  }
  return it->second;
}

char Cp437ToAscii(std::uint8_t byte) {
  // Printable ASCII stands for itself; 127 is left out because its glyph is a small house, and it
  // ends as '?'.
  if (byte >= 32 && byte < 127) {
    return static_cast<char>(byte);
  }
  switch (byte) {
    case 0:
    case 255:
      return ' ';
    // The upright lines and the tees that branch off them to one side. These cases, like those for
    // 196 and 205 below, must come before the range test at the end: all of them lie within
    // 179-218 and would otherwise come out as '+'.
    case 179:
    case 186:
    case 180:
    case 181:
    case 182:
    case 185:
    case 195:
    case 198:
    case 199:
    case 204:
      return '|';
    case 196:
    case 205:
      return '-';
    case 176:
    case 177:
    case 178:
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
    case 254:
      return '#';
    case 24:
    case 30:
      return '^';
    case 25:
    case 31:
      return 'v';
    case 26:
    case 16:
      return '>';
    case 27:
    case 17:
      return '<';
    default:
      break;
  }
  if (byte >= 179 && byte <= 218) {
    return '+';  // the corners and crossings of both frame styles
  }
  // Reached by the glyphs with no likeness above, such as 3 (a heart), and by accented letters,
  // which Cp437ToAsciiText therefore looks up before it calls here.
  return '?';
}

std::string Cp437ToAsciiText(std::string_view bytes) {
  // The letters of bytes 128-165 (Ç ü é ... ñ Ñ) and 225 (ß), and the currency signs among them.
  constexpr std::string_view kLetters = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
  // The letters are indexed by byte - 128, so one left out would shift all after it. Byte 130 (é)
  // takes kLetters[2], 'e'; byte 165 (Ñ) takes kLetters[37], 'N', the last.
  static_assert(kLetters.size() == 165 - 128 + 1);
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // char may be signed; without the cast the bytes from 128 up could compare as negative and
    // miss the letters.
    auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 128 && byte <= 165) {
      out += kLetters[byte - 128];
    } else if (byte == 225) {
      // The one byte that becomes two characters, so the result can be longer than the input and
      // columns after it shift.
      out += "ss";
    } else {
      out += Cp437ToAscii(byte);
    }
  }
  return out;
}

// What stands in for a character the code page cannot show.
constexpr char kStandIn = '?';
// What a broken UTF-8 sequence reads as.
constexpr char32_t kBroken = 0xFFFD;

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  AppendUtf8AsCp437(text, out);
  return out;
}

namespace {

// The characters of the text; `broken` is set when a sequence is broken.
std::u32string Decode(std::string_view text, bool& broken) {
  std::u32string characters;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The length the lead byte promises; 0 marks a continuation byte (0x80-0xBF) where a character
    // should start.
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 0;
    // Keeps the payload bits of the lead byte: for length 3 the mask is 0xFF >> 4 = 0x0F. E2 82 AC
    // starts as 0x2, becomes 0x82 and ends as 0x20AC.
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    // Leads from 0xF8 up were given length 4 above and are turned away here. The check against the
    // end of the text must precede the loop, which reads text[i + k] without one of its own.
    bool valid = length > 0 && lead < 0xF8 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      broken = true;
      characters += kBroken;
      // Steps over the lead byte and the continuation bytes behind it, but not over the byte that
      // broke the sequence, which is read anew: E2 82 41 gives one U+FFFD and then 'A'. At least
      // one byte is consumed each time, so the loop always ends.
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
        ++i;  // the rest of a broken sequence is one character
      }
      continue;
    }
    i += length;
    characters += c;
  }
  return characters;
}

}  // namespace

std::u32string Utf8Characters(std::string_view text) {
  bool broken = false;
  return Decode(text, broken);
}

// Goes by the flag and not by the characters: a U+FFFD properly encoded in the text (EF BF BD)
// decodes to the same character as a broken sequence.
bool IsUtf8(std::string_view bytes) {
  bool broken = false;
  Decode(bytes, broken);
  return !broken;
}

// Does not ask the code page itself, so callers look there first. The ellipsis gives three
// characters; U+FFFD has no case and gives '?'.
std::string AsciiStandIn(char32_t c) {
  switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
      return "-";
    case 0x2026:
      return "...";
    default:
      return std::string(1, kStandIn);
  }
}

void AppendUtf8AsCp437(std::string_view text, std::string& out) {
  for (char32_t c : Utf8Characters(text)) {
    // ASCII is passed on before the table is asked: a tab or line feed is no glyph of kCp437 and
    // would otherwise turn into '?'.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (auto byte = Cp437FromUnicode(c)) {
      out += static_cast<char>(*byte);
    } else {
      out += AsciiStandIn(c);
    }
  }
}

}  // namespace twk
