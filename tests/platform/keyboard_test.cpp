// SPDX-License-Identifier: MIT
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"
#include "platform/pc.h"

namespace twk {
namespace {

TEST(KeyboardTest, KeysArriveInOrderAsTheRuntimeKeyStrings) {
  test::HeadlessBackend backend("a<Down><Esc>");
  Video video;
  Keyboard keyboard(backend, video);
  EXPECT_EQ(keyboard.Inkey()->Text(), "a");
  // A key without a character is a zero byte and its scan code: 'P' is 80, the Down key. The
  // length keeps the zero.
  EXPECT_EQ(keyboard.WaitKey().Text(), std::string("\0P", 2));
  // Asking does not take the key: Esc is still there for the next read.
  EXPECT_TRUE(keyboard.KeyWaiting(50));
  EXPECT_EQ(keyboard.WaitKey(), PcKey::Char(27));
  // A script that has run out throws instead of waiting forever.
  EXPECT_THROW(keyboard.WaitKey(), test::ScriptExhausted);
}

TEST(KeyboardTest, TheScreenIsShownBeforeEveryRead) {
  test::HeadlessBackend backend("x");
  Video video;
  Keyboard keyboard(backend, video);
  keyboard.WaitKey();
  EXPECT_GE(backend.shows(), 1);
}

// A resize between two keys lays the screen out anew: a video mode of the new rows, then every
// standing layer, the first taken first, with the cursor and colour kept; the key after it
// arrives as typed, and an ended layer draws no more.
TEST(KeyboardTest, AResizeDrawsTheStandingLayersInOrderAtTheNewSize) {
  test::HeadlessBackend backend("a<Rows 40>b<Rows 30>c");
  Pc pc(backend, "/nonexistent");
  std::string drawn;
  ScreenLayer below(pc, [&] {
    drawn += "below" + std::to_string(pc.video.Rows()) + " ";
    pc.console.Color(color::kYellow, color::kBlue);
    pc.console.Locate(pc.video.Rows(), 1);
    pc.console.Print("B");
  });
  pc.console.Color(color::kLightCyan, color::kBlack);
  pc.console.Locate(5, 7);
  EXPECT_EQ(pc.keyboard.WaitKey(), PcKey::Char('a'));
  {
    ScreenLayer above(pc, [&] { drawn += "above" + std::to_string(pc.video.Rows()) + " "; });
    EXPECT_EQ(pc.keyboard.WaitKey(), PcKey::Char('b'));
    EXPECT_EQ(drawn, "below40 above40 ");
    EXPECT_EQ(pc.video.Rows(), 40);
    EXPECT_EQ(pc.video.CharAt(39, 0), 'B');
    EXPECT_EQ(pc.console.Row(), 5);
    EXPECT_EQ(pc.console.Column(), 7);
    EXPECT_EQ(pc.console.Foreground(), color::kLightCyan);
  }
  EXPECT_EQ(pc.keyboard.WaitKey(), PcKey::Char('c'));
  EXPECT_EQ(drawn, "below40 above40 below30 ");
  EXPECT_EQ(pc.video.Rows(), 30);
}

}  // namespace
}  // namespace twk
