// SPDX-License-Identifier: MIT
#pragma once
// The numeric value of a text as the programs' runtime reads it: leading blanks are skipped, then
// as many characters as form a decimal number (sign, digits, decimal point, exponent) are taken;
// a text that does not begin with a number is 0.

#include <string_view>

namespace twk {

double Val(std::string_view text);

}  // namespace twk
