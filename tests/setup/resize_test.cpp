// SPDX-License-Identifier: MIT
// The System Manager in terminals of other sizes: row 1 stays blank on every screen (a terminal
// of 24 rows shows rows 2 on), and a resize draws the screen again with the page and the text
// being typed kept.

#include <gtest/gtest.h>

#include "tests/setup/setup_test_util.h"

namespace twk {
namespace {

using test::EntryLines;
using test::RunScript;
using test::ScreenText;
using test::TestPc;
using test::TextAt;

TestPc& WithFiles(TestPc& t) {
  t.dir.Write("twk.dt1", test::kUserFile);
  std::string dt2;
  for (int n = 10; n < 25; ++n) {
    dt2 += EntryLines("BOARD " + std::to_string(n));
  }
  t.dir.Write("twk.dt2", dt2);
  return t;
}

TEST(SetupSizeTest, RowOneOfEveryScreenIsBlank) {
  for (const char* keys : {"", "?", "a", "aNAME<Enter>", "d", "<PgDn>", "c", "c?", "cc", "ccA"}) {
    TestPc t;
    EXPECT_EQ(RunScript(WithFiles(t), keys), -1) << keys;
    EXPECT_EQ(TextAt(t.pc.video, 1, 1, 80), std::string(80, ' ')) << keys;
    EXPECT_EQ(TextAt(t.pc.video, 2, 22, 15), "T a r n w i c k") << keys;
  }
}

// A resize while a field is typed: the screen below, the prompt and the text come back, typing
// goes on, and back at 80x25 the screen is the one that had no resize.
TEST(SetupSizeTest, AResizeKeepsThePageAndTheTextBeingTyped) {
  const struct {
    const char* before;  // the keys before the first resize, and after it
    const char* after;
    const char* shown;
  } cases[] = {
      {"<PgDn>aNE", "W BO", "[ Name ]"},
      {"c", "c", "[ First Name ]"},
      {"ccMAR<Enter>", "JO", "[ Last Name ]"},
      {"d", "1", "[ Entry to Delete ]"},
  };
  for (const auto& c : cases) {
    const std::string keys = std::string(c.before) + c.after;
    TestPc plain;
    RunScript(WithFiles(plain), keys);
    TestPc resized;
    RunScript(WithFiles(resized),
              std::string(c.before) + "<Rows 40>" + c.after + "<Rows 60><Rows 25>");
    EXPECT_EQ(resized.pc.video.Rows(), 25) << keys;
    EXPECT_NE(ScreenText(resized.pc.video, 1, 25).find(c.shown), std::string::npos) << keys;
    // The cursor glyph of the field's animation may stand at another frame.
    auto without_cursor = [](std::string text) {
      for (const char* glyph : {"▌", "▄", "▐", "▀"}) {
        for (std::size_t at; (at = text.find(glyph)) != std::string::npos;) {
          text.replace(at, std::string_view(glyph).size(), " ");
        }
      }
      return text;
    };
    EXPECT_EQ(without_cursor(ScreenText(resized.pc.video, 1, 25)),
              without_cursor(ScreenText(plain.pc.video, 1, 25)))
        << keys;
  }
  // Typing goes on after the resize and the entry is saved whole.
  TestPc t;
  RunScript(WithFiles(t), "aNEW<Rows 40> BOARD<Enter>1.2.3.4<Enter>9600<Enter>5<Enter><Esc>");
  EXPECT_NE(t.dir.Read("twk.dt2").find(EntryLines("NEW BOARD", "1.2.3.4", " 5 ", "9600")),
            std::string::npos);
}

}  // namespace
}  // namespace twk
