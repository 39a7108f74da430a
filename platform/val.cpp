// SPDX-License-Identifier: MIT
#include "platform/val.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace twk {

// Copies the characters that form a decimal number into a string and has strtod convert that.
// strtod thus gets none of the other forms it accepts, such as hexadecimal or "inf".
double Val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
    ++i;
  }
  std::string number;
  auto digit = [&](std::size_t at) {
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    number += text[i++];
  }
  bool any_digit = false;
  while (digit(i)) {
    number += text[i++];
    any_digit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (digit(i)) {
      number += text[i++];
      any_digit = true;
    }
  }
  // A sign or a point alone is no number, while "5." and ".5" are.
  if (!any_digit) {
    return 0;
  }
  // An exponent counts only when digits follow it; the runtime also writes D for double.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // Built apart and added only once a digit is found: "1.5D2" becomes "1.5e2", which is 150, and
    // "12E+" stays 12. The "e" replaces a D, which strtod does not take.
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      exponent += text[j++];
    }
    if (digit(j)) {
      while (digit(j)) {
        exponent += text[j++];
      }
      number += exponent;
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace twk
