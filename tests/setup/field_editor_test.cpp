// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "lib/screen.h"
#include "setup/setup_state.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_pc.h"

namespace twk::test {
namespace {

// The limits that EditField is given, in the order of its parameters.
struct Field {
  std::size_t max_length;
  bool digits_only;
  bool masked;
};
constexpr Field kText{25, false, false};
constexpr Field kEntryNumber{3, true, false};
constexpr Field kDelay{2, true, false};
constexpr Field kPassword{15, false, true};

// Runs EditField at row 13, column 28, in light cyan, on the script.
std::optional<std::string> Edit(TestPc& t, const Field& field, std::string_view script) {
  // EditField is told neither place nor color: it uses the console's current ones, so both must be
  // set before the call.
  t.keys.Type(script);
  t.pc.console.Color(11, 0);
  t.pc.console.Locate(13, 28);
  return EditField(t.pc, field.max_length, field.digits_only, field.masked);
}

// An empty string means Enter in an empty field, and nullopt means Esc; the two must stay
// distinct.
TEST(FieldEditorTest, KeysAreTestedInTheirOrder) {
  struct Case {
    const char* what;
    Field field;
    const char* script;
    std::optional<std::string> result;
  };
  // The Backspace behind an ignored key shows that the key was not stored: "1234" keeps 123, and
  // Backspace leaves "12". The control characters are split from the "b" in the source because
  // "\x0ab" would be read as one longer hex escape.
  const Case cases[] = {
      {"Enter in an empty field", kText, "<Enter>", ""},
      {"Esc cancels", kText, "abc<Esc>", std::nullopt},
      {"Backspace in an empty field", kText, "<Bksp><Bksp>ab<Enter>", "ab"},
      {"Backspace drops the last character", kText, "abc<Bksp><Bksp>d<Enter>", "ad"},
      {"the fourth digit is ignored", kEntryNumber, "1234<Bksp><Enter>", "12"},
      {"Esc, Backspace, Enter work in a full field", kEntryNumber, "999<Esc>", std::nullopt},
      {"a digit field ignores other keys", kDelay, "a5<Up>,x<F1>7<Enter>", "57"},
      {"a full text field ignores more", Field{4, false, false}, "abcdef<Bksp>g<Enter>", "abcg"},
      {"no comma, no double quote", kText, "a,b\"c<Enter>", "abc"},
      {"no extended keys", kText, "<Up>a<Left><F1><Del>b<PgDn><Enter>", "ab"},
      {"no control characters", kText,
       "<Tab>a<NUL>\x1a\x0a"
       "b<Enter>",
       "ab"},
      {"blanks and other glyphs are text", kText, " x \x81<Enter>", " x \x81"},
      {"masked fields keep the text", kPassword, "se<Bksp>cret<Enter>", "scret"},
  };
  for (const Case& c : cases) {
    TestPc t;
    EXPECT_EQ(Edit(t, c.field, c.script), c.result) << c.what;
    // No key may be left over, or the editor ended before the script's last key.
    EXPECT_EQ(t.keys.KeysLeft(), 0u) << c.what;
  }
}

TEST(FieldEditorTest, EchoCursorAndBackspaceOnScreen) {
  struct Case {
    Field field;
    const char* script;
    const char* shown;  // from column 28, the cursor's first frame included
  };
  // The blanks at the end of the expected text matter: they show that Backspace erased the old
  // characters and the old cursor.
  const Case cases[] = {
      {kText, "abc", "abc▌ "},
      {kText, "abc<Bksp>", "ab▌  "},
      {kText, "<Bksp>", "▌    "},
      {kPassword, "secret", "******▌ "},
      {kPassword, "secret<Bksp><Bksp>", "****▌   "},
      {kDelay, "1x", "1▌ "},
  };
  for (const Case& c : cases) {
    TestPc t;
    DrawBox(t.pc, 27, 13, 54, 13, " Name ", 2, 0, 11, 0, 0);
    // The scripts lack Enter and Esc, so the editor is still waiting when the keys run out, and
    // the exception leaves the screen as it was in the middle of the edit.
    EXPECT_THROW(Edit(t, c.field, c.script), ScriptExhausted);
    std::string shown = c.shown;
    int cells = 0;
    for (char ch : shown) {
      // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): "abc▌ " has
      // seven bytes but fills five cells.
      cells += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    }
    EXPECT_EQ(TextAt(t.pc.video, 13, 28, cells), shown) << c.script;
    EXPECT_EQ(AttrAt(t.pc.video, 13, 28), Attr(11, 0)) << c.script;
  }
}

// A keyboard whose key comes only after a number of empty waits, and which records the timeout of
// each wait and what the insertion point (row 13, column 28) showed then.
class SlowKeys : public Backend {
 public:
  explicit SlowKeys(int empty_waits) : empty_waits_(empty_waits) {}
  void Changed(const Video&) override {}
  void Show(const Video& video) override { shown_ = &video; }
  std::optional<PcKey> ReadKey(int timeout_ms) override {
    timeouts.push_back(timeout_ms);
    // CharAt counts from zero, so (12, 27) is row 13, column 28. Show must have been called before
    // the first ReadKey, since shown_ starts as null.
    frames.push_back(shown_->CharAt(12, 27));
    // With 10, ten calls answer no key and the eleventh answers Enter, as does any call after it.
    if (empty_waits_-- > 0) {
      return std::nullopt;
    }
    return PcKey::Char(key::kEnter);
  }
  std::vector<int> timeouts;
  std::vector<std::uint8_t> frames;

 private:
  int empty_waits_;
  // Points to the video last passed to Show; it is not owned here.
  const Video* shown_ = nullptr;
};

TEST(FieldEditorTest, TheCursorCyclesEightFramesWaitingForTheKeyBetweenThem) {
  ScratchDir dir;
  SlowKeys keys(10);
  Pc pc(keys, dir.path());
  pc.console.Locate(13, 28);
  EXPECT_EQ(EditField(pc, 5, false, false), "");
  // Ten empty waits and the one that brings Enter make eleven frames: a full cycle of eight, then
  // its first three again. In code page 437 the codes 221, 220, 222 and 223 are the left, lower,
  // right and upper half blocks, with a blank (32) after each.
  const std::vector<std::uint8_t> frames = {221, 32, 220, 32, 222, 32, 223, 32, 221, 32, 220};
  EXPECT_EQ(keys.frames, frames);
  for (int timeout : keys.timeouts) {
    EXPECT_GT(timeout, 0);   // a wait, not a busy poll
    EXPECT_LE(timeout, 70);  // eight frames in about half a second
  }
  // Enter came while the lower half block was showing, so the editor itself must have cleared the
  // cell.
  EXPECT_EQ(pc.video.CharAt(12, 27), ' ');  // the key ends the cycle on its blank frame
  EXPECT_EQ(pc.console.Column(), 28);
}

}  // namespace
}  // namespace twk::test
