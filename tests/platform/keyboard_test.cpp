// SPDX-License-Identifier: MIT
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"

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

}  // namespace
}  // namespace twk
