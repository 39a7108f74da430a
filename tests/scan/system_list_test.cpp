// SPDX-License-Identifier: MIT
// The system list and the system menu, run in-process from start-up with scripted keys.

#include <gtest/gtest.h>

#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::Attr;
using test::FixtureSystem;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

// Attr takes the foreground first, then the background. The bar is black on 7, the reverse of the
// other two, which stand on black, so its blanks show as well as its letters.
const std::uint8_t kEntry = Attr(13, 0);
const std::uint8_t kBar = Attr(0, 7);
const std::uint8_t kFrame = Attr(11, 0);

// What rows top..bottom look like: characters and colours (only the background of a blank), to
// compare whole screens.
std::vector<std::uint8_t> Cells(const Video& v, int top, int bottom) {
  std::vector<std::uint8_t> cells;
  for (int row = top; row <= bottom; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The tests count rows and columns from 1, Video from 0.
      std::uint8_t ch = v.CharAt(row - 1, col - 1);
      std::uint8_t attr = v.AttrAt(row - 1, col - 1);
      cells.push_back(ch);
      // The foreground of a blank cannot be seen, so two screens that look alike may differ in it.
      // The mask keeps the background bits: a blank in kEntry gives 0, one in kBar 0x70.
      cells.push_back(ch == ' ' ? attr & 0x70 : attr);
    }
  }
  return cells;
}

// Builds the 37 characters between the frame's columns 3 and 41: a blank, the name padded to 27, a
// date of 8 and a blank. Written from column 4, the date falls on column 32. The name must not
// exceed 27 characters, or the unsigned subtraction wraps round to a huge count.
std::string BarText(const std::string& name, const std::string& date) {
  return " " + name + std::string(27 - name.size(), ' ') + date + " ";
}

// Systems S01 .. Snn, dated 01-01-89 .. mm-dd-89.
void WriteNumberedSystems(TestPc& t, int count) {
  test::WriteUser(t);
  for (int n = 1; n <= count; ++n) {
    FixtureSystem s;
    // The leading zero makes the order by character code the same as the order by number; without
    // it S10 would sort before S2. The number is also the day in the date, so a row's name and
    // date can be checked against each other.
    std::string two_digits = (n < 10 ? "0" : "") + std::to_string(n);
    s.name = "S" + two_digits;
    s.last_connect = "01-" + two_digits + "-89";
    test::WriteSystem(t.pc.dos, s);
  }
}

TEST(SystemListTest, SystemsAreSortedByCharacterCodeWithTheBarOnTheFirst) {
  TestPc t;
  test::WriteUser(t);
  // The names are written out of order on purpose. ALPHANET BBS comes before Alpha because their
  // second characters are compared by code, and a capital L is lower than a small one.
  for (const char* name : {"zeta", "Alpha", "ALPHANET BBS", "BetaBoard"}) {
    FixtureSystem s;
    s.name = name;
    test::WriteSystem(t.pc.dos, s);
  }
  RunUntilScriptEnds(t, "");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 7, 3, "╔[ Systems ]══", kFrame);
  EXPECT_RUN(v, 19, 3, "╚", kFrame);
  EXPECT_RUN(v, 19, 41, "╝", kFrame);
  EXPECT_RUN(v, 8, 4, BarText("ALPHANET BBS", "01-15-89"), kBar);
  EXPECT_RUN(v, 9, 5, "Alpha", kEntry);
  EXPECT_RUN(v, 9, 32, "01-15-89", kEntry);
  EXPECT_RUN(v, 10, 5, "BetaBoard", kEntry);
  EXPECT_RUN(v, 11, 5, "zeta", kEntry);  // lower case after upper case
  EXPECT_EQ(TextAt(v, 12, 4, 37), std::string(37, ' '));
  EXPECT_EQ(TextAt(v, 13, 42, 20), std::string(20, ' '));  // the search box is gone
  EXPECT_EQ(t.pc.console.Foreground(), 13);
}

TEST(SystemListTest, TwelveSystemsScrollAtTheEdgesOfTheBox) {
  struct Case {
    const char* keys;
    int bar_row;
    const char* bar_name;
    const char* first_row_name;  // row 8
    const char* last_row_name;   // row 18
  };
  // The box shows eleven entries, rows 8 to 18. Ten Downs bring the bar to S11 on the last row
  // without scrolling; the eleventh scrolls S01 out and shows S12. Going back, ten Ups move the
  // bar to row 8, and the eleventh scrolls S01 in again.
  const Case cases[] = {
      {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>", 18, "S11", "S01", "S11"},
      {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>", 18, "S12", "S02",
       "S12"},
      {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>", 18, "S12",
       "S02", "S12"},  // Down on the last entry
      {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
       "<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up>",
       8, "S02", "S02", "S12"},
      {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
       "<Up><Up><Up><Up><Up><Up><Up><Up><Up><Up><Up>",
       8, "S01", "S01", "S11"},
      {"<Up><Up>", 8, "S01", "S01", "S11"},  // Up on the first entry
      {"<Down>x<PgDn><Down>", 10, "S03", "S01", "S11"},
  };
  for (const Case& c : cases) {
    TestPc t;
    WriteNumberedSystems(t, 12);
    RunUntilScriptEnds(t, c.keys);
    const Video& v = t.pc.video;
    std::string date = "01-" + std::string(c.bar_name + 1) + "-89";
    EXPECT_RUN(v, c.bar_row, 4, BarText(c.bar_name, date), kBar) << c.keys;
    // Picks an edge row without the bar, so that an entry in the plain colour is checked too: row
    // 18 when the bar is on row 8, otherwise row 8.
    int other_row = c.bar_row == 8 ? 18 : 8;
    EXPECT_RUN(v, other_row, 5, other_row == 8 ? c.first_row_name : c.last_row_name, kEntry)
        << c.keys;
    EXPECT_EQ(TextAt(v, 8, 5, 3), c.first_row_name) << c.keys;
    EXPECT_EQ(TextAt(v, 18, 5, 3), c.last_row_name) << c.keys;
    // Just one row may have the bar's colour. A move or scroll that failed to repaint the row the
    // bar came from would show up here.
    for (int row = 8; row <= 18; ++row) {
      if (row != c.bar_row) {
        EXPECT_EQ(test::AttrAt(v, row, 5), kEntry) << c.keys << " row " << row;
      }
    }
    EXPECT_RUN(v, 7, 3, "╔", kFrame);
    EXPECT_RUN(v, 19, 3, "╚", kFrame);
  }
}

TEST(SystemListTest, ArrowsOnASingleSystemChangeNothing) {
  TestPc quiet;
  WriteNumberedSystems(quiet, 1);
  RunUntilScriptEnds(quiet, "");
  TestPc moved;
  WriteNumberedSystems(moved, 1);
  RunUntilScriptEnds(moved, "<Up><Down><Down><Up>a");
  // The whole screen is compared with that of a run without keys, so a scroll, a lost bar or a
  // stray character anywhere fails the test.
  EXPECT_EQ(Cells(quiet.pc.video, 1, 25), Cells(moved.pc.video, 1, 25));
}

TEST(SystemListTest, EscEndsWithTheFarewell) {
  TestPc t;
  WriteNumberedSystems(t, 2);
  // The first Esc closes the menu, the second leaves the list. RunViewer is called directly
  // because this script brings the program to its own end, with a result to check.
  t.keys.Type("<Down><Enter><Esc><Esc>");
  EXPECT_EQ(RunViewer(t.pc), 0);
  EXPECT_RUN(t.pc.video, 12, 21, "Thank you for using Tarnwick", Attr(12, 0));
  EXPECT_EQ(t.pc.console.Row(), 17);
}

TEST(SystemListTest, DamagedAndShortSystemFilesStillList) {
  TestPc t;
  test::WriteUser(t);
  // One file stops after the name, the other has no lines at all. Both still get an entry, with
  // blanks for what is missing.
  t.dir.Write("ONLYNAME.001", "Only A Name\r\n");
  t.dir.Write("EMPTY.001", "");
  RunUntilScriptEnds(t, "");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 8, 4, BarText("", ""), kBar);  // the empty name sorts first
  EXPECT_RUN(v, 9, 5, "Only A Name", kEntry);
  EXPECT_EQ(TextAt(v, 9, 32, 8), std::string(8, ' '));
}

TEST(SystemMenuTest, EnterOpensTheMenuOnOption1) {
  TestPc t;
  WriteNumberedSystems(t, 3);
  RunUntilScriptEnds(t, "<Down><Enter>");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 11, 14, "╔[ S02 ]═", kFrame);
  EXPECT_RUN(v, 21, 49, "╝", kFrame);
  EXPECT_RUN(v, 13, 15, " (1) List New Files Since Last On ", kBar);
  // Option n stands on row 12 + n, so the seven fill rows 13 to 19 and rows 12 and 20 stay blank
  // inside the frame.
  for (int option = 2; option <= 7; ++option) {
    EXPECT_RUN(v, 12 + option, 16, std::string(MenuOption(option)), kEntry);
  }
  EXPECT_EQ(TextAt(v, 12, 15, 34), std::string(34, ' '));
  EXPECT_EQ(TextAt(v, 20, 15, 34), std::string(34, ' '));
  // The system list outside the box stays.
  EXPECT_RUN(v, 9, 4, BarText("S02", "01-02-89"), kBar);
  EXPECT_RUN(v, 13, 3, "║", kFrame);
  EXPECT_RUN(v, 19, 3, "╚══════════║", kFrame);  // the menu frame stands on it
}

TEST(SystemMenuTest, ArrowsWrapAndDigitsMoveTheBar) {
  struct Case {
    const char* keys;
    int option;
  };
  // The bar starts on option 1, so one Up wraps to 7, and seven Downs come round to 1 again. A
  // digit moves the bar without opening the view, and the arrows go on from there: 3 and then Up
  // gives 2.
  const Case cases[] = {
      {"<Up>", 7},
      {"<Down><Down><Down><Down><Down><Down><Down>", 1},
      {"<Down><Down><Down><Down><Down><Down>", 7},
      {"5", 5},
      {"7<Down>", 1},
      {"3<Up>", 2},
      {"4089a<Bksp>", 4},  // 0, 8, 9 and letters are ignored
      {"6<PgUp><Home>", 6},
  };
  for (const Case& c : cases) {
    TestPc t;
    WriteNumberedSystems(t, 1);
    RunUntilScriptEnds(t, std::string("<Enter>") + c.keys);
    const Video& v = t.pc.video;
    std::string text(MenuOption(c.option));
    EXPECT_RUN(v, 12 + c.option, 15, " " + text + std::string(33 - text.size(), ' '), kBar)
        << c.keys;
    for (int option = 1; option <= 7; ++option) {
      if (option != c.option) {
        EXPECT_RUN(v, 12 + option, 16, std::string(MenuOption(option)), kEntry) << c.keys;
        // Columns 15 and 48 are the two ends of the bar, outside the option's text. They are
        // checked separately because a bar removed just from under the text would leave them
        // coloured.
        EXPECT_NE(test::AttrAt(v, 12 + option, 15), kBar) << c.keys;
        EXPECT_NE(test::AttrAt(v, 12 + option, 48), kBar) << c.keys;
      }
    }
  }
}

TEST(SystemMenuTest, EscLeavesOnlyTheSystemListAndReentryStartsAtOption1) {
  TestPc before;
  WriteNumberedSystems(before, 3);
  RunUntilScriptEnds(before, "<Down>");
  TestPc after;
  WriteNumberedSystems(after, 3);
  RunUntilScriptEnds(after, "<Down><Enter>6<Esc>");
  // Closing the menu must bring back what its box covered, colours included, so rows 7 to 25 are
  // compared with a run that never opened it.
  EXPECT_EQ(Cells(before.pc.video, 7, 25), Cells(after.pc.video, 7, 25));

  TestPc again;
  WriteNumberedSystems(again, 3);
  // The menu is left on option 6 and opened again for another system; the bar must be on option 1,
  // not where it was left.
  RunUntilScriptEnds(again, "<Enter>6<Esc><Down><Enter>");
  EXPECT_RUN(again.pc.video, 13, 15, " (1) List New Files Since Last On ", kBar);
  EXPECT_RUN(again.pc.video, 11, 14, "╔[ S02 ]", kFrame);
}

TEST(SystemMenuTest, TheViewsCreateNoMissingFile) {
  TestPc t;
  WriteNumberedSystems(t, 1);  // a system file and an empty file index, no message files
  t.dir.Write("S01.002", "");
  // Goes through all seven views in turn: a digit puts the bar on the option, Enter opens it and
  // the next key leaves it. A view that took one key more or less would upset the rest of the
  // script, and the bar would not end on option 7.
  RunUntilScriptEnds(t,
                     "<Enter><Enter><Esc>2<Enter><Esc>3<Enter>x4<Enter>x5<Enter>x6<Enter>x"
                     "7<Enter>x");
  EXPECT_RUN(t.pc.video, 19, 15, " (7) Display Statistics", kBar);
  EXPECT_EQ(t.dir.Names(), (std::vector<std::string>{"S01.001", "S01.002", "twk.dt1"}));
  test::TestPc no_index;
  WriteNumberedSystems(no_index, 1);
  // The same for a missing file index, with the two file listings: opening them must not create
  // S01.002.
  std::remove(no_index.dir.PathOf("S01.002").c_str());
  RunUntilScriptEnds(no_index, "<Enter><Enter>x2<Enter><Esc>");
  EXPECT_RUN(no_index.pc.video, 14, 15, " (2) List All Files", kBar);
  EXPECT_EQ(no_index.dir.Names(), (std::vector<std::string>{"S01.001", "twk.dt1"}));
}

TEST(SystemMenuTest, EveryViewReturnsToTheMenuWithItsOptionAndTheListAsItWas) {
  // Each script opens a view and leaves it (the listings and statistics with any key or Esc).
  struct Case {
    int option;
    const char* leave;
  };
  const Case cases[] = {{1, "<Esc>"}, {2, "<Esc>"}, {3, "<Esc>"}, {4, "x"},
                        {5, "<Esc>"}, {6, "<Esc>"}, {7, "<Down>"}};
  TestPc reference;
  WriteNumberedSystems(reference, 14);
  // Twelve Downs put S13 on row 18 and S03 on row 8; the Up then moves the bar to S12 on row 17
  // without scrolling. The other runs take the same path, so their lists must match this one.
  RunUntilScriptEnds(reference,
                     "<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
                     "<Down><Down><Up><Enter>");
  for (const Case& c : cases) {
    TestPc t;
    WriteNumberedSystems(t, 14);
    // S12 is written again with files and messages so that the views have something to show. Name
    // and date stay as WriteNumberedSystems gave them, so its line in the list still equals the
    // reference.
    test::FixtureSystem s;
    s.name = "S12";
    s.last_connect = "01-12-89";
    s.files = test::NumberedFiles(3);
    s.messages = test::NumberedMessages(2);
    test::WriteSystem(t.pc.dos, s);
    std::string digit(1, static_cast<char>('0' + c.option));
    RunUntilScriptEnds(t,
                       "<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>"
                       "<Down><Up><Enter>" +
                           digit + "<Enter>" + c.leave);
    const Video& v = t.pc.video;
    std::string text(MenuOption(c.option));
    EXPECT_RUN(v, 12 + c.option, 15, " " + text + std::string(33 - text.size(), ' '), kBar)
        << c.option;
    EXPECT_RUN(v, 11, 14, "╔[ S12 ]", kFrame) << c.option;
    // Outside the menu box the screen is the system list exactly as before: bar on S12 at
    // row 17, S02 at the top.
    EXPECT_RUN(v, 17, 4, " S12", kBar) << c.option;
    EXPECT_EQ(TextAt(v, 8, 5, 3), "S03") << c.option;
    EXPECT_EQ(TextAt(v, 18, 5, 3), "S13") << c.option;
    // Rows 22 to 25 lie below both boxes and rows 7 to 10 above the menu, so anything a view left
    // behind there shows up against the reference.
    EXPECT_EQ(test::ScreenText(v, 22, 25), test::ScreenText(reference.pc.video, 22, 25))
        << c.option;
    EXPECT_EQ(Cells(v, 7, 10), Cells(reference.pc.video, 7, 10)) << c.option;
  }
}

}  // namespace
}  // namespace twk
