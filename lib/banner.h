// SPDX-License-Identifier: MIT
#pragma once
// The banner of both programs: rows 2 to 5, drawn at start and kept for the whole run. Rows 2 to
// 4 are the suite's; row 5 names the program and its version.

#include <string_view>

#include "platform/pc.h"

namespace twk {

inline constexpr ColorPair kBannerColor{color::kLightRed, color::kBlack};

// Draws the banner with the program's own line at (5, column), each line ended as printed; the
// banner's colour stays in force.
void DrawBanner(Pc& pc, int column, std::string_view program_line);

}  // namespace twk
