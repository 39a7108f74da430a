// SPDX-License-Identifier: MIT
#pragma once
// Reading the screen in tests: text as UTF-8 rows, colours by run.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/video.h"

namespace twk::test {

// Rows top..bottom (1-based) as UTF-8, trailing blanks removed, each row ended by '\n'.
std::string ScreenText(const Video& video, int top, int bottom);
// `length` cells from (row, column), 1-based, as UTF-8.
std::string TextAt(const Video& video, int row, int column, int length);
// The attribute at (row, column), 1-based.
std::uint8_t AttrAt(const Video& video, int row, int column);
// The attribute of a colour pair, as the tests name colours.
std::uint8_t Attr(int foreground, int background);

// Checks that `text` (UTF-8) stands at (row, column) with every cell in `attribute`.
::testing::AssertionResult RunIs(const Video& video, int row, int column, std::string_view text,
                                 std::uint8_t attribute);
#define EXPECT_RUN(video, row, column, text, attribute) \
  EXPECT_TRUE(::twk::test::RunIs((video), (row), (column), (text), (attribute)))

}  // namespace twk::test
