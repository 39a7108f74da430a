// SPDX-License-Identifier: MIT
// The conference window of the message lists ("C") and the search of the lists and listings
// ("/"), with the reader opening where the found text is.

#include <gtest/gtest.h>

#include "tests/scan/browse_fixture.h"
#include "tests/support/packet_fixtures.h"

namespace twk {
namespace {

using test::Open;
using test::Repeat;

using test::Attr;
using test::FixtureMessage;
using test::FixtureSystem;
using test::NumberedFiles;
using test::NumberedMessages;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

const std::uint8_t kText = Attr(13, 0);
const std::uint8_t kBar = Attr(0, 7);
const std::uint8_t kFrame = Attr(11, 0);
const std::uint8_t kCount = Attr(14, 0);

// A board of three conferences as the import stores packet messages (the conference on the first
// text line), and one message without a conference.
FixtureSystem ThreeConferences() {
  FixtureSystem s;
  s.name = "HISPAMSX BBS";
  s.messages = {
      {"1", "01-15-89", "Welcome", "JOHN DOE", "SYSOP", {"Conf: GENERAL (1)", "Hi"}},
      {"2", "01-15-89", "Dove hello", "JOHN DOE", "SYSOP", {"Conf: DOVE-Net General (3)"}},
      {"3", "01-15-89", "Second general", "JOHN DOE", "SYSOP", {"Conf: GENERAL (1)", "Again"}},
      {"4", "01-15-89", "Unnamed", "SOMEONE ELSE", "SYSOP", {"Conf: 7"}},
      {"5", "01-15-89", "No conference", "JOHN DOE", "SYSOP", {"Hello"}},
      {"6", "01-15-89", "Dove again", "JOHN DOE", "SYSOP", {"Conf: DOVE-Net General (3)   "}},
  };
  return s;
}

TEST(ConferenceWindowTest, TheWindowListsTheConferencesWithTheirCountsInTheView) {
  struct Case {
    int option;
    std::string screen;  // rows 10 to 15, columns 15 to 66
  };
  const Case cases[] = {
      {6,
       "╔[ Conferences ]═══════════════════════════════════╗"
       "║ All conferences                                6 ║"
       "║ GENERAL                                        2 ║"
       "║ DOVE-Net General                               2 ║"
       "║ Conference 7                                   1 ║"
       "╚══════════════════════════════════════════════════╝"},
      {3,  // to the user: message 4 is not in the view
       "╔[ Conferences ]═══════════════════════════════════╗"
       "║ All conferences                                5 ║"
       "║ GENERAL                                        2 ║"
       "║ DOVE-Net General                               2 ║"
       "║ Conference 7                                   0 ║"
       "╚══════════════════════════════════════════════════╝"},
  };
  for (const Case& c : cases) {
    TestPc t;
    Open(t, ThreeConferences(), c.option, "C");
    const Video& v = t.pc.video;
    std::string screen;
    for (int row = 10; row <= 15; ++row) {
      screen += TextAt(v, row, 15, 52);
    }
    EXPECT_EQ(screen, c.screen) << "option " << c.option;
    EXPECT_RUN(v, 11, 16, " All conferences", kBar) << c.option;
    EXPECT_RUN(v, 12, 16, " GENERAL", kText) << c.option;
    EXPECT_RUN(v, 10, 15, "╔", kFrame) << c.option;
    // The list around the window stays.
    EXPECT_RUN(v, 11, 2, " 1 ", kBar) << c.option;
    EXPECT_EQ(TextAt(v, 12, 2, 13), " 2      SYSOP") << c.option;
  }
}

TEST(ConferenceWindowTest, EnterLimitsTheListAndAllConferencesLiftsTheLimit) {
  struct Case {
    int option;
    std::string keys;
    std::string title;                // from row 7, column 1
    std::string count;                // the count line's number
    std::vector<std::string> listed;  // the message numbers on rows 11 onwards
    int bar_row;
  };
  const Case cases[] = {
      {6, "C<Down><Enter>", "╔[ Messages for HISPAMSX BBS - GENERAL ]═", "2", {"1", "3"}, 11},
      {6,
       "C<Down><Down><Enter><Down>",
       "╔[ Messages for HISPAMSX BBS - DOVE-Net General ]═",
       "2",
       {"2", "6"},
       12},
      {6, "C<End><Enter>", "╔[ Messages for HISPAMSX BBS - Conference 7 ]═", "1", {"4"}, 11},
      {3,
       "C<End><Enter><Esc>",
       "╔[ Messages for HISPAMSX BBS ]═",
       "5",
       {"1", "2", "3", "5", "6"},
       11},  // none of the view in it: Enter does nothing
      {6,
       "C<Down><Enter>C<Home><Enter>",
       "╔[ Messages for HISPAMSX BBS ]═",
       "6",
       {"1", "2", "3", "4", "5", "6"},
       11},
      {5,
       "<Down><Down>C<Down><Down><Esc>",
       "╔[ New Messages for HISPAMSX BBS ]═",
       "6",
       {"1", "2", "3", "4", "5", "6"},
       13},  // Esc changes nothing
      {3,
       "C<PgDn><Up><Enter><Enter><Right><Esc>",
       "╔[ Messages for HISPAMSX BBS - DOVE-Net",
       "2",
       {"2", "6"},
       12},  // the reader's next message is the conference's next
  };
  for (const Case& c : cases) {
    TestPc t;
    Open(t, ThreeConferences(), c.option, c.keys);
    const Video& v = t.pc.video;
    std::string what = "option " + std::to_string(c.option) + ", keys " + c.keys;
    EXPECT_RUN(v, 7, 1, c.title, kFrame) << what;
    EXPECT_EQ(TextAt(v, 8, 47, 29),
              "[ " + std::string(6 - c.count.size(), ' ') + c.count + " ] Available Messages")
        << what;
    for (std::size_t i = 0; i <= c.listed.size(); ++i) {
      int row = 11 + static_cast<int>(i);
      std::string number = i < c.listed.size() ? c.listed[i] : "";
      EXPECT_EQ(TextAt(v, row, 2, 4), (" " + number + "    ").substr(0, 4)) << what;
      if (i < c.listed.size()) {
        EXPECT_EQ(test::AttrAt(v, row, 2), row == c.bar_row ? kBar : kText) << what;
      }
    }
    // Nothing of the window is left.
    EXPECT_EQ(TextAt(v, 10, 2, 78), std::string(78, ' ')) << what;
    EXPECT_EQ(TextAt(v, 15, 66, 1), " ") << what;
  }
}

// The list's title names the conference and can be longer than the reader's: the reader's top
// line shows nothing of it.
TEST(ConferenceWindowTest, TheReaderTitleHidesALimitedListsTitle) {
  TestPc t;
  Open(t, ThreeConferences(), 6, "C<Down><Down><Enter><Enter>");
  std::string title = "╔[ HISPAMSX BBS Message #2 ]";
  std::string line = title + Repeat("═", 80 - 1 - 28) + "╗";
  EXPECT_RUN(t.pc.video, 7, 1, line, kFrame);
}

TEST(ConferenceWindowTest, TheBarStartsOnTheLimitAndMovesAsInTheLists) {
  FixtureSystem board;
  board.name = "BUSYBOARD";
  for (int n = 1; n <= 30; ++n) {
    FixtureMessage m;
    m.number = std::to_string(n);
    m.text = {"Conf: AREA " + std::to_string(n) + " (" + std::to_string(n) + ")"};
    board.messages.push_back(m);
  }
  struct Case {
    std::string keys;
    std::string top_line;  // on row 11
    std::string bar_line;
    int bar_row;
  };
  const Case cases[] = {
      {"C", "All conferences", "All conferences", 11},
      {"C<PgDn>", "AREA 11", "AREA 11", 11},
      {"C<End>", "AREA 20", "AREA 30", 21},
      {"C<End><PgUp>", "AREA 9", "AREA 19", 21},
      {"C<End><Home>", "All conferences", "All conferences", 11},
      {"C<Down><Down><Enter>C", "All conferences", "AREA 2", 13},
      {"C<End><Enter>C", "AREA 20", "AREA 30", 21},
      {"C<End><Down><Enter>C<Up>", "AREA 20", "AREA 29", 20},
  };
  for (const Case& c : cases) {
    TestPc t;
    Open(t, board, 6, c.keys);
    const Video& v = t.pc.video;
    EXPECT_RUN(v, 11, 16, " " + c.top_line + " ", c.bar_row == 11 ? kBar : kText) << c.keys;
    EXPECT_RUN(v, c.bar_row, 16, " " + c.bar_line + " ", kBar) << c.keys;
    EXPECT_RUN(v, 22, 15, "╚═", kFrame) << c.keys;  // eleven lines show
  }
}

TEST(ConferenceWindowTest, ABoardWithoutConferencesHasAllConferencesOnly) {
  FixtureSystem s;
  s.messages = NumberedMessages(3);
  TestPc t;
  Open(t, s, 6, "C<Down><End>");
  const Video& v = t.pc.video;
  EXPECT_EQ(TextAt(v, 10, 15, 52), "╔[ Conferences ]═══════════════════════════════════╗");
  EXPECT_EQ(TextAt(v, 11, 15, 52), "║ All conferences                                3 ║");
  EXPECT_RUN(v, 11, 16, " All conferences                                3 ", kBar);
  EXPECT_EQ(TextAt(v, 12, 15, 52), "╚══════════════════════════════════════════════════╝");
  TestPc back;
  Open(back, s, 6, "C<Enter>");
  EXPECT_RUN(back.pc.video, 7, 1, "╔[ Messages for ALPHANET BBS ]═", kFrame);
  EXPECT_EQ(TextAt(back.pc.video, 12, 15, 1), " ");
}

// Twenty messages; 5 and 17 hold "quarry" (its subject, a text line), 12 "doorknob" in a text
// line far down, 3 "Anna K" as its sender.
FixtureSystem SearchedBoard() {
  FixtureSystem s;
  s.messages = NumberedMessages(20);
  s.messages[4].subject = "Meeting at the Quarry";
  s.messages[16].text = {"See you at", "quarry night"};
  s.messages[11].text.clear();
  for (int k = 1; k <= 30; ++k) {
    s.messages[11].text.push_back(k == 25 ? "the DoorKnob is loose" : "Line " + std::to_string(k));
  }
  s.messages[2].from = "ANNA KARENINA";
  s.messages[7].subject = "Hello, world";
  s.messages[8].subject = "A\xA4o nuevo";  // code page 437: n with tilde
  s.messages[13].date = "02-28-89";
  return s;
}

TEST(SearchTest, SlashFindsTheNextMessageThatHoldsTheText) {
  struct Case {
    std::string keys;
    int selected;
    int bar_row;
    bool not_found = false;
  };
  const Case cases[] = {
      {"/quarry<Enter>", 5, 15},                   // after the bar, in the subject
      {"/quarry<Enter>/<Enter>", 17, 20},          // repeated, in the text only
      {"/quarry<Enter>/<Enter>/<Enter>", 5, 15},   // wrapping
      {"<End>/QUARRY<Enter>", 5, 15},              // only before the bar
      {"/doorknob<Enter>", 12, 22},                // another case, far down
      {"/anna k<Enter>", 3, 13},                   // the sender
      {"/anna<Enter>/<Enter>", 3, 13},             // found only on the bar itself
      {"/02-28<Enter>", 14, 17},                   // the date, a window on
      {"/o, w<Enter>", 8, 18},                     // a comma is text
      {"/A\xA5O<Enter>", 9, 19},                   // accented capitals
      {"<Down><Down>/xyzzy<Enter>", 3, 13, true},  // nothing: the bar stays
      {"/<Enter>", 1, 11},                         // nothing to repeat
      {"/quarry<Esc>", 1, 11},                     // cancelled
      {"/quarry<Bksp><Bksp>ry<Enter>", 5, 15},     // the field editor's Backspace
      {"<PgDn>/quarry<Enter>", 17, 20},
  };
  for (int option : {3, 6}) {
    for (const Case& c : cases) {
      TestPc t;
      Open(t, SearchedBoard(), option, c.keys);
      const Video& v = t.pc.video;
      std::string what = "option " + std::to_string(option) + ", keys " + c.keys;
      std::string number = std::to_string(c.selected);
      EXPECT_EQ(TextAt(v, c.bar_row, 2, 4), (" " + number + "   ").substr(0, 4)) << what;
      EXPECT_EQ(test::AttrAt(v, c.bar_row, 2), kBar) << what;
      int top = c.selected - (c.bar_row - 11);
      std::string top_number = std::to_string(top);
      EXPECT_EQ(TextAt(v, 11, 2, 4), (" " + top_number + "   ").substr(0, 4)) << what;
      // The prompt's rows are the list's again.
      EXPECT_EQ(test::AttrAt(v, 15, 30), c.bar_row == 15 ? kBar : kText) << what;
      EXPECT_EQ(TextAt(v, 14, 21, 1), " ") << what;
      if (c.not_found) {
        EXPECT_RUN(v, 25, 2, "Not found: xyzzy", kCount) << what;
      } else {
        EXPECT_EQ(TextAt(v, 25, 1, 80), std::string(80, ' ')) << what;
      }
    }
  }
}

TEST(SearchTest, TheNotFoundLineGoesWithTheNextKey) {
  TestPc t;
  Open(t, SearchedBoard(), 6, "/xyzzy<Enter><Down>");
  EXPECT_EQ(TextAt(t.pc.video, 25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(test::AttrAt(t.pc.video, 25, 2), test::AttrAt(t.pc.video, 25, 1));
  EXPECT_EQ(TextAt(t.pc.video, 12, 2, 4), " 2  ");
}

TEST(SearchTest, ThePromptIsABoxOverTheList) {
  TestPc t;
  Open(t, SearchedBoard(), 3, "/ab");
  const Video& v = t.pc.video;
  EXPECT_EQ(TextAt(v, 14, 21, 38), "╔" + Repeat("═", 36) + "╗");
  EXPECT_EQ(TextAt(v, 15, 21, 38), "║ Find: ab▌" + std::string(26, ' ') + "║");
  EXPECT_EQ(TextAt(v, 16, 21, 38), "╚" + Repeat("═", 36) + "╝");
  EXPECT_RUN(v, 15, 23, "Find:", kCount);
  EXPECT_RUN(v, 15, 29, "ab", kText);
  EXPECT_RUN(v, 14, 21, "╔", kFrame);
  // The list beside it stays.
  EXPECT_EQ(TextAt(v, 15, 2, 13), " 5      SYSOP");
}

TEST(SearchTest, TheReaderOpensWhereTheFoundTextIsMarked) {
  struct Case {
    std::string keys;
    std::string row9;  // the first 12 characters of row 9
    int row, column;   // where the found text stands
    std::string found;
  };
  const Case cases[] = {
      // Text line 25 is line 28 of the table; the window stops at the message's end (top 20).
      {"/doorknob<Enter><Enter>", "Line 17", 17, 5, "DoorKnob"},
      {"/quarry<Enter><Enter>", "From: SYSOP", 10, 68, "Quarry"},
      {"/quarry<Enter>/<Enter><Enter>", "From: SYSOP", 13, 1, "quarry"},
      {"/anna<Enter><Enter>", "From: ANNA K", 9, 7, "ANNA"},
  };
  for (int option : {3, 6}) {
    for (const Case& c : cases) {
      TestPc t;
      Open(t, SearchedBoard(), option, c.keys);
      const Video& v = t.pc.video;
      std::string what = "option " + std::to_string(option) + ", keys " + c.keys;
      EXPECT_EQ(TextAt(v, 9, 1, 12).substr(0, c.row9.size()), c.row9) << what;
      EXPECT_RUN(v, c.row, c.column, c.found, kBar) << what;
      EXPECT_EQ(test::AttrAt(v, c.row, c.column + static_cast<int>(c.found.size())), kText) << what;
    }
  }
  // Only the entry the search found opens there; its neighbours open at their top.
  TestPc t;
  Open(t, SearchedBoard(), 3, "/doorknob<Enter><Up><Enter>");
  EXPECT_EQ(TextAt(t.pc.video, 9, 1, 11), "From: SYSOP");
  TestPc next;
  Open(next, SearchedBoard(), 3, "/doorknob<Enter><Enter><Right><Left>");
  EXPECT_EQ(TextAt(next.pc.video, 9, 1, 11), "From: SYSOP");
}

TEST(SearchTest, SearchingAListLimitedToAConferenceStaysInIt) {
  TestPc t;
  Open(t, ThreeConferences(), 6, "C<Down><Enter>/dove<Enter>");
  EXPECT_RUN(t.pc.video, 25, 2, "Not found: dove", kCount);
  TestPc found;
  Open(found, ThreeConferences(), 6, "C<Down><Enter>/again<Enter>");
  EXPECT_RUN(found.pc.video, 12, 2, " 3 ", kBar);
}

// Forty files; 7 describes a doorknob, 33 is named DOORKNOB.ZIP.
FixtureSystem SearchedFiles() {
  FixtureSystem s;
  s.files = NumberedFiles(40);
  s.files[6].description = "A doorknob catalogue";
  s.files[32].name = "DOORKNOBZIP";
  return s;
}

TEST(SearchTest, SlashInAFileListingShowsTheNextFileMarked) {
  struct Case {
    std::string keys;
    int top;
    int marked;  // the line shown in the bar's colour, 0 for none
    bool not_found = false;
  };
  const Case cases[] = {
      {"/doorknob<Enter>", 1, 7},
      {"/doorknob<Enter>/<Enter>", 28, 33},        // the name, the window moved
      {"/doorknob<Enter>/<Enter>/<Enter>", 7, 7},  // wrapping: on the top row
      {"/Doorknob.zip<Enter>", 28, 33},            // the name as it is written
      {"<End>/doorknob<Enter>", 28, 33},           // after the top line
      {"/doorknob<Enter><Down>", 2, 0},            // a move takes the mark away
      {"/file 4<Enter>/<Enter>", 28, 40},          // File 4, then File 40
      {"/xyzzy<Enter>", 1, 0, true},
      {"<PgDn>/xyzzy<Enter>", 14, 0, true},
  };
  for (int option : {1, 2}) {
    for (const Case& c : cases) {
      TestPc t;
      Open(t, SearchedFiles(), option, c.keys);
      const Video& v = t.pc.video;
      std::string what = "option " + std::to_string(option) + ", keys " + c.keys;
      char name[24];
      std::snprintf(name, sizeof name, "FILE%04d.ZIP", c.top);
      EXPECT_EQ(TextAt(v, 11, 3, 12), c.top == 33 ? "DOORKNOB.ZIP" : name) << what;
      for (int row = 11; row <= 23; ++row) {
        int n = c.top + (row - 11);
        std::uint8_t expected = n == c.marked ? kBar : kText;
        EXPECT_EQ(test::AttrAt(v, row, 3), expected) << what << ", row " << row;
        EXPECT_EQ(test::AttrAt(v, row, 78), expected) << what << ", row " << row;
      }
      EXPECT_EQ(TextAt(v, 25, 2, 16), c.not_found ? "Not found: xyzzy" : std::string(16, ' '))
          << what;
    }
  }
}

// A board's files whose names are no 8.3 names: "/" finds them by the whole name, the part that
// only the details file keeps included; the listing shows it at the start of the description.
TEST(SearchTest, SlashFindsAFileByItsWholeName) {
  const std::string long_name =
      "quarry-relay-door-pack-" + std::string(30, 'x') + "-edition-final.tar.gz";
  struct Case {
    std::string text;
    int marked;  // the row of the line shown marked, 0 for none
  };
  const Case cases[] = {
      {"edition-final.tar", 13},  // beyond what the description holds
      {"controls.1.s", 12},
      {"-release.7z", 0},
  };
  for (const Case& c : cases) {
    TestPc t;
    test::WriteUser(t);
    t.dir.Write(
        "TESTBRD.QWK",
        test::NewFilesPacket(t.dir.path(), {"(1) MAIN (1) Utilities", "AAA     .ZIP    1K First",
                                            "CONTROLS.1.S    7.9K Control files",
                                            long_name + " 2.1M The door pack"}));
    RunUntilScriptEnds(t, "<Enter>2<Enter>/" + c.text + "<Enter>");
    const Video& v = t.pc.video;
    EXPECT_EQ(TextAt(v, 13, 16, 46), long_name.substr(0, 46)) << c.text;
    for (int row = 11; row <= 13; ++row) {
      EXPECT_EQ(test::AttrAt(v, row, 3), row == c.marked ? kBar : kText) << c.text << " " << row;
    }
  }
}

}  // namespace
}  // namespace twk
