// SPDX-License-Identifier: MIT
#include "platform/terminal/colors.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

TEST(ColorsTest, PcColoursMapToTerminalColoursAtEachDepth) {
  // Light cyan (11) on black, light red (12) on blue (1), blinking light green on black.
  TermColor cyan16 = TermColorOf(0x0B, ColorDepth::k16);
  EXPECT_EQ(cyan16.foreground, 14);  // curses cyan 6 + bright
  EXPECT_EQ(cyan16.background, 0);
  EXPECT_FALSE(cyan16.bold);
  TermColor red8 = TermColorOf(0x1C, ColorDepth::k8);
  EXPECT_EQ(red8.foreground, 1);
  EXPECT_EQ(red8.background, 4);
  EXPECT_TRUE(red8.bold);  // bright on 8 colours shows as bold
  EXPECT_TRUE(TermColorOf(0x8A, ColorDepth::k16).blink);
  TermColor bar = TermColorOf(0x70, ColorDepth::kNone);
  EXPECT_TRUE(bar.reverse);  // black on grey without colours: reverse video
  EXPECT_FALSE(TermColorOf(0x0D, ColorDepth::kNone).reverse);
}

TEST(ColorsTest, PairsAreDistinctPerVisibleCombination) {
  EXPECT_EQ(PairOf(0x00, ColorDepth::k16), 0);
  EXPECT_EQ(PairOf(0x7F, ColorDepth::k16), 127);
  EXPECT_EQ(PairOf(0xFF, ColorDepth::k16), 127);  // blink is an attribute, not a pair
  EXPECT_EQ(PairOf(0x0B, ColorDepth::k8), PairOf(0x03, ColorDepth::k8));
  EXPECT_EQ(PairOf(0x77, ColorDepth::k8), 63);
  char sgr[32];
  EXPECT_STREQ(SgrOf(0x0C, ColorDepth::k16, sgr, sizeof sgr), "0;91;40");
  EXPECT_STREQ(SgrOf(0x0C, ColorDepth::k8, sgr, sizeof sgr), "0;31;40;1");
}

}  // namespace
}  // namespace twk
