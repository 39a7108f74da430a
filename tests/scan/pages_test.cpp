// SPDX-License-Identifier: MIT
// The page keys of the message lists, the file listings and the reader (PgUp, PgDn, Home, End),
// and the reader's next and previous message (Right and +, Left and -).

#include <gtest/gtest.h>

#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::Open;
using test::Repeat;
using test::TextLines;

using test::Attr;
using test::FixtureSystem;
using test::NumberedFiles;
using test::NumberedMessages;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

const std::uint8_t kText = Attr(13, 0);
const std::uint8_t kBar = Attr(0, 7);
const std::uint8_t kFrame = Attr(11, 0);
const std::uint8_t kMark = 0x60;

// Every cell of the two screens, characters and attributes.
::testing::AssertionResult SameScreen(const Video& a, const Video& b) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (a.CharAt(row - 1, column - 1) != b.CharAt(row - 1, column - 1) ||
          a.AttrAt(row - 1, column - 1) != b.AttrAt(row - 1, column - 1)) {
        return ::testing::AssertionFailure()
               << "row " << row << ", column " << column << ":\n"
               << test::ScreenText(a, row, row) << test::ScreenText(b, row, row);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PagesTest, PageKeysMoveTheBarOfAMessageList) {
  struct Case {
    int count;
    std::string keys;
    int selected;
    int bar_row;
  };
  const Case cases[] = {
      {30, "<PgDn>", 14, 11},
      {30, "<PgDn><PgDn>", 27, 20},  // the window stops full at the end
      {30, "<PgDn><PgDn><PgDn>", 30, 23},
      {30, Repeat("<PgDn>", 5), 30, 23},
      {30, "<Down><Down><PgDn>", 16, 13},  // from a middle entry the bar keeps its row
      {30, "<End>", 30, 23},
      {30, "<End><End><Down>", 30, 23},
      {30, "<End><PgUp>", 17, 23},
      {30, "<End><PgUp><PgUp>", 4, 14},
      {30, "<End><PgUp><PgUp><PgUp>", 1, 11},
      {30, "<End><Home>", 1, 11},
      {30, "<PgUp><Home><Up>", 1, 11},
      {30, "<PgDn><Up><Up>", 12, 11},  // the arrows go on from where the page left the bar
      {5, "<PgDn>", 5, 15},
      {5, "<End><PgUp>", 1, 11},
      {13, "<End>", 13, 23},
  };
  for (int option : {3, 6}) {
    for (const Case& c : cases) {
      FixtureSystem s;
      s.messages = NumberedMessages(c.count);
      TestPc t;
      Open(t, s, option, c.keys);
      const Video& v = t.pc.video;
      std::string what = "option " + std::to_string(option) + ", " + std::to_string(c.count) +
                         " messages, keys " + c.keys;
      const int top = c.selected - (c.bar_row - 11);
      for (int row = 11; row <= 23; ++row) {
        int n = top + (row - 11);
        if (n > c.count) {
          EXPECT_EQ(TextAt(v, row, 2, 78), std::string(78, ' ')) << what << ", row " << row;
        } else {
          // (The first page leaves the blanks between its fields in the frame's colour.)
          EXPECT_EQ(TextAt(v, row, 2, 78), test::MessageEntryLine(n)) << what << ", row " << row;
          EXPECT_EQ(test::AttrAt(v, row, 3), row == c.bar_row ? kBar : kText)
              << what << ", row " << row;
        }
      }
      bool up = top > 1;
      bool down = top + 12 < c.count;
      EXPECT_RUN(v, 11, 80, up ? "↑" : "║", up ? kMark : kFrame) << what;
      EXPECT_RUN(v, 23, 80, down ? "↓" : "║", down ? kMark : kFrame) << what;
    }
  }
}

TEST(PagesTest, PageKeysMoveTheWindowOfAFileListing) {
  struct Case {
    int count;
    std::string keys;
    int top;
  };
  const Case cases[] = {
      {40, "<PgDn>", 14},
      {40, "<PgDn><PgDn>", 27},
      {40, "<PgDn><PgDn><PgDn>", 28},  // stops with the last file on row 23
      {40, Repeat("<PgDn>", 5) + "<Down>", 28},
      {40, "<End>", 28},
      {40, "<End><PgUp>", 15},
      {40, "<End><Home>", 1},
      {40, "<Down><Down><PgUp>", 1},
      {40, "<PgUp><Home><Up>", 1},
      {40, "<PgDn><Up>", 13},
      {20, "<PgDn>", 8},
      {13, "<PgDn><End>", 1},
      {5, "<End>", 1},
  };
  for (int option : {1, 2}) {
    for (const Case& c : cases) {
      FixtureSystem s;
      s.files = NumberedFiles(c.count);
      TestPc t;
      Open(t, s, option, c.keys);
      const Video& v = t.pc.video;
      std::string what = "option " + std::to_string(option) + ", " + std::to_string(c.count) +
                         " files, keys " + c.keys;
      for (int row = 11; row <= 23; ++row) {
        int n = c.top + (row - 11);
        char name[24];
        std::snprintf(name, sizeof name, "FILE%04d.ZIP", n);
        EXPECT_EQ(TextAt(v, row, 3, 12), n <= c.count ? name : std::string(12, ' '))
            << what << ", row " << row;
        if (n <= c.count) {
          EXPECT_RUN(v, row, 16, "File " + std::to_string(n) + " ", kText) << what;
        }
      }
      bool up = c.top > 1;
      bool down = c.top + 12 < c.count;
      EXPECT_RUN(v, 11, 80, up ? "↑" : "║", up ? kMark : kFrame) << what;
      EXPECT_RUN(v, 23, 80, down ? "↓" : "║", down ? kMark : kFrame) << what;
    }
  }
}

TEST(PagesTest, PageKeysTurnTheReadersText) {
  struct Case {
    int text_lines;
    std::string keys;
    int top;  // the line table's line on row 9
  };
  const Case cases[] = {
      {40, "<PgDn>", 15},
      {40, "<PgDn><PgDn>", 29},
      {40, "<PgDn><PgDn><PgDn>", 30},  // the last line on row 22, no further
      {40, "<End><PgDn><Down>", 30},
      {40, "<End><PgUp>", 16},
      {40, "<End><Home>", 1},
      {40, "<Down><Down><PgUp>", 1},
      {40, "<PgUp><Home><Up>", 1},
      {40, "<PgDn><Up><Down><Down>", 16},
      {12, "<PgDn>", 2},
      {12, "<End><Home>", 1},
      {10, "<End><PgDn>", 1},  // everything fits: nothing to turn
  };
  for (const Case& c : cases) {
    FixtureSystem s;
    s.messages = NumberedMessages(1);
    s.messages[0].text = TextLines(c.text_lines);
    TestPc t;
    Open(t, s, 3, "<Enter>" + c.keys);
    const Video& v = t.pc.video;
    std::string what = std::to_string(c.text_lines) + " lines, keys " + c.keys;
    const int total = c.text_lines + 3;
    for (int row = 9; row <= 22; ++row) {
      int line = c.top + (row - 9);
      std::string expected;
      if (line == 1) {
        expected = "From: SYSOP" + std::string(35, ' ') + "Date: 01-15-89";
      } else if (line == 2) {
        expected = "To  : JOHN DOE" + std::string(32, ' ') + "Subj: Subject 1";
      } else if (line > 3 && line <= total) {
        expected = "Line " + std::to_string(line - 3);
      }
      // Each row holds its line alone: what stood there before is gone.
      EXPECT_EQ(test::ScreenText(v, row, row), expected + "\n") << what << ", row " << row;
    }
    EXPECT_EQ(TextAt(v, 23, 1, 80), std::string(80, ' ')) << what;
  }
}

TEST(PagesTest, ATurnedPageOfTheViewOfAllMessagesIsInItsTitleColour) {
  for (int option : {3, 6}) {
    FixtureSystem s;
    s.messages = NumberedMessages(1);
    s.messages[0].text = TextLines(30);
    TestPc t;
    Open(t, s, option, "<Enter><PgDn>");
    EXPECT_RUN(t.pc.video, 9, 1, "Line 12", option == 6 ? kFrame : kText) << option;
  }
}

// The reader's Right and Left, + and -, leave the screen as the list's own keys would: the next
// message opens as if chosen in the list, and Esc shows the list on the entry last read.
TEST(PagesTest, NextAndPreviousMessageAreTheListsNeighbours) {
  struct Case {
    std::string keys;
    std::string same_as;
  };
  const Case cases[] = {
      {"<Enter><Right>", "<Down><Enter>"},
      {"<Enter>+", "<Down><Enter>"},
      {"<Enter><Right><Esc>", "<Down><Enter><Esc>"},
      {"<Enter><Right><Right><Left>", "<Down><Enter>"},
      {"<Down><Enter>-", "<Enter>"},
      {"<Enter><Left>", "<Enter>"},              // at the first entry
      {"<End><Enter><Right>+", "<End><Enter>"},  // at the last
      {"<End><Enter><Right><Esc>", "<End><Enter><Esc>"},
      {Repeat("<Down>", 12) + "<Enter><Right><Esc>", Repeat("<Down>", 13) + "<Enter><Esc>"},
      {Repeat("<Down>", 13) + "<Enter><Left><Left><Esc><Down>",
       Repeat("<Down>", 13) + "<Up><Up><Enter><Esc><Down>"},
      {"<PgDn><Enter><Left><Esc>", "<PgDn><Up><Enter><Esc>"},
  };
  FixtureSystem s;
  s.messages = NumberedMessages(20);
  s.messages[1].text = TextLines(30);
  for (int option : {3, 5, 6}) {
    for (const Case& c : cases) {
      TestPc t;
      Open(t, s, option, c.keys);
      TestPc same;
      Open(same, s, option, c.same_as);
      EXPECT_TRUE(SameScreen(t.pc.video, same.pc.video))
          << "option " << option << ", keys " << c.keys << " against " << c.same_as;
    }
  }
}

}  // namespace
}  // namespace twk
