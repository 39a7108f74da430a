// SPDX-License-Identifier: MIT
#pragma once
// DOS file names: the 8.3 form, DOS wildcards, and names that differ only in case.

#include <string>
#include <string_view>

namespace twk {

// True when the name is a DOS 8.3 file name (up to 8 characters, optionally a dot and up to 3).
bool IsDosName(std::string_view name);
// DOS wildcard match of a name against a pattern, both 8.3, case-insensitive.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);
// The name with a-z in upper case, as DOS shows names.
std::string UpperName(std::string_view name);

}  // namespace twk
