// SPDX-License-Identifier: MIT
// The message views (options 3 to 6), the message reader and the statistics view, opened from
// the menu of a one-system list.

#include <gtest/gtest.h>

#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::Open;
using test::Repeat;
using test::TextLines;

using test::Attr;
using test::FixtureMessage;
using test::FixtureSystem;
using test::NumberedMessages;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

// Drives the program with scripted key presses and then compares the text screen it leaves with
// the rows, columns and colours expected. Each case starts from a fresh TestPc: data files are
// written first, the keys run until the script is used up, and the screen is read from t.pc.video.
// A script can only be inspected at its end, so a test that needs two moments of the same path
// runs it twice on separate machines. CountLine and EntryLine build the expected list rows, while
// WriteChain stores linked text records by hand so that broken links can be tried. Rows and
// columns count from 1.
const std::uint8_t kText = Attr(13, 0);
// The message count has this colour when a list is first drawn; option 5 and a list redrawn after
// the reader use kText instead.
const std::uint8_t kCount = Attr(14, 0);
const std::uint8_t kBar = Attr(0, 7);
const std::uint8_t kFrame = Attr(11, 0);
// Colour of the scroll arrows, which replace the right frame character in column 80 of rows 11 and
// 23.
const std::uint8_t kMark = 0x60;

// Right-aligns the field in six cells, so "20" gets four blanks before it. The field must have at
// most six characters: the subtraction is unsigned and would wrap to a huge length for a longer
// one.
std::string CountLine(const std::string& field) {
  return "[ " + std::string(6 - field.size(), ' ') + field + " ] Available Messages";
}

// The entry line of a numbered message as options 3 to 5 show it.
std::string EntryLine(int n) {
  // The widths are 1 + 7 + 20 + 20 + 24 + 6 = 78 cells, which fill columns 2 to 79 between the
  // frame lines. String index i therefore lands in column i + 2. Every entry has the sender,
  // recipient and date given here, so it only matches messages with those values.
  std::string number = std::to_string(n);
  std::string subject = "Subject " + number;
  return " " + number + std::string(7 - number.size(), ' ') + "SYSOP" + std::string(15, ' ') +
         "JOHN DOE" + std::string(12, ' ') + subject + std::string(24 - subject.size(), ' ') +
         "01/15 ";
}

TEST(MessageListTest, TheListShowsItsColumnsAndTheBarOnTheFirstEntry) {
  FixtureSystem s;
  // The sender's name has exactly 20 characters and the subject 23, so the first entry fills its
  // From column without a gap and leaves one blank before the date. The fields are number, date,
  // subject, recipient, sender and text.
  s.messages = {
      {" 1234", "01-15-89", "Exactly twenty-three ch", "JOHN DOE", "A Caller With A Name", {"x"}},
      {"7", "02-28-89", "Re: hello", "JOHN DOE", "SYSOP", {"y"}}};
  for (int option : {3, 6}) {
    TestPc t;
    Open(t, s, option, "");
    const Video& v = t.pc.video;
    std::string what = "option " + std::to_string(option);
    EXPECT_RUN(v, 7, 1, "╔[ Messages for ALPHANET BBS ]═", kFrame) << what;
    EXPECT_RUN(v, 8, 47, CountLine("2"), kCount) << what;
    EXPECT_RUN(v, 9, 3, "Msg #", kText) << what;
    EXPECT_RUN(v, 9, 10, "From", kText) << what;
    EXPECT_RUN(v, 9, 30, "To", kText) << what;
    EXPECT_RUN(v, 9, 50, "Subject", kText) << what;
    EXPECT_RUN(v, 9, 74, "Date", kText) << what;
    EXPECT_EQ(TextAt(v, 10, 2, 78), std::string(78, ' ')) << what;
    // Option 6 shows the number field as stored; the others show it trimmed.
    std::string number = option == 6 ? " 1234  " : "1234   ";
    EXPECT_RUN(v, 11, 2,
               " " + number + "A Caller With A Name" + "JOHN DOE            " +
                   "Exactly twenty-three ch " + "01/15 ",
               kBar)
        << what;
    EXPECT_RUN(v, 12, 3, option == 6 ? "7     " : "7", kText) << what;
    EXPECT_RUN(v, 12, 10, "SYSOP", kText) << what;
    EXPECT_RUN(v, 12, 30, "JOHN DOE", kText) << what;
    EXPECT_RUN(v, 12, 50, "Re: hello", kText) << what;
    EXPECT_RUN(v, 12, 74, "02/28 ", kText) << what;
    // Two entries fit on the 13 rows, so both ends of column 80 keep the plain frame instead of an
    // arrow.
    EXPECT_RUN(v, 11, 80, "║", kFrame) << what;
    EXPECT_RUN(v, 23, 80, "║", kFrame) << what;
  }
}

TEST(MessageListTest, EachOptionSelectsItsMessages) {
  FixtureSystem s;  // last connect 01-15-89; the user is JOHN DOE
  // Each message probes one rule of the selection. Names match with blanks at either end ignored,
  // but case, inner blanks and extra letters count, so "john doe", "JOHN  DOE" and "JOHN DOEX" are
  // other people. Dates must compare by year first: 01-01-90 is later than the last connect on
  // 01-15-89, and 12-31-88 is earlier, although comparing the text from the left would say the
  // opposite.
  s.messages = {
      {"1", "01-15-89", "to me", "JOHN DOE", "SYSOP", {"a"}},
      {"2", "12-31-88", "to me, old", "JOHN DOE   ", "SYSOP", {"a"}},
      {"3", "01-01-90", "lower case", "john doe", "SYSOP", {"a"}},
      {"4", "01-16-89", "from me", "SYSOP", "JOHN DOE", {"a"}},
      {"5", "12-31-88", "leading blanks", "  JOHN DOE", "  JOHN DOE", {"a"}},
      {"6", "01-14-89", "no one", "JOHN  DOE", "JOHN DOEX", {"a"}},
  };
  struct Case {
    int option;
    std::vector<std::string> subjects;
  };
  // Option 3 goes by recipient and option 4 by sender, so "leading blanks" is in both. Option 5
  // ignores names and takes dates from the last connect day on, that day included. Option 6 takes
  // everything. Entries keep their stored order.
  const Case cases[] = {
      {3, {"to me", "to me, old", "leading blanks"}},
      {4, {"from me", "leading blanks"}},
      {5, {"to me", "lower case", "from me"}},
      {6, {"to me", "to me, old", "lower case", "from me", "leading blanks", "no one"}},
  };
  for (const Case& c : cases) {
    TestPc t;
    Open(t, s, c.option, "");
    const Video& v = t.pc.video;
    std::string what = "option " + std::to_string(c.option);
    std::string count = std::to_string(c.subjects.size());
    EXPECT_RUN(v, 8, 47, CountLine(count), c.option == 5 ? kText : kCount) << what;
    for (std::size_t i = 0; i < c.subjects.size(); ++i) {
      // Only as many cells as the expected subject has are compared, so "to me" would also match
      // "to me, old". The count above and the blank row after the last entry catch a wrong extra
      // message.
      EXPECT_EQ(TextAt(v, 11 + static_cast<int>(i), 50, static_cast<int>(c.subjects[i].size())),
                c.subjects[i])
          << what;
    }
    EXPECT_EQ(TextAt(v, 11 + static_cast<int>(c.subjects.size()), 2, 78), std::string(78, ' '))
        << what;
    EXPECT_RUN(v, 7, 1, c.option == 5 ? "╔[ New Messages for " : "╔[ Messages for ", kFrame)
        << what;
  }
}

TEST(MessageListTest, NothingToListShowsTheNoMessagesBox) {
  struct Case {
    int option;
    const char* line3;  // the message count line of the system file
    const char* count;  // the count line's number at the end
  };
  // An empty count line reads as 0 under option 3, whereas option 6 shows its text even when it is
  // not a number. Option 4 has two messages on file, but NumberedMessages sends them from SYSOP,
  // so its own count is 0.
  const Case cases[] = {
      {3, " 0 ", "0"},     {6, " 0 ", "0"}, {4, " 2 ", "0"},  // messages, none from the user
      {6, " abc ", "abc"},                                    // not a number: the empty case
      {3, "", "0"},
  };
  for (const Case& c : cases) {
    TestPc t;
    test::WriteUser(t);
    FixtureSystem s;
    s.messages = NumberedMessages(2);
    test::WriteSystem(t.pc.dos, s);
    SystemFile file = ReadSystemFile(t.pc.dos, "ALPHANET.001");
    // Replaced after WriteSystem, so that the count line can disagree with the two messages
    // already stored in the index.
    file.Line(3) = c.line3;
    WriteSystemFile(t.pc.dos, "ALPHANET.001", file);
    RunUntilScriptEnds(t, "<Enter>" + std::to_string(c.option) + "<Enter>");
    const Video& v = t.pc.video;
    std::string what = "option " + std::to_string(c.option) + ", line 3 \"" + c.line3 + "\"";
    EXPECT_RUN(v, 8, 47, CountLine(c.count), kCount) << what;
    EXPECT_EQ(test::ScreenText(v, 13, 16),
              "║                         ┌─────────────────────────┐                          ║\n"
              "║                         │  No Messages Available  │                          ║\n"
              "║                         │ Hit any key to continue │                          ║\n"
              "║                         └─────────────────────────┘                          ║\n")
        << what;
    EXPECT_RUN(v, 14, 30, "No Messages Available", kText) << what;
    EXPECT_RUN(v, 16, 53, "┘", kFrame) << what;
    // A second machine runs the same path with one more key, because the first one stopped with
    // the box still on screen.
    TestPc back;
    test::WriteUser(back);
    test::WriteSystem(back.pc.dos, s);
    WriteSystemFile(back.pc.dos, "ALPHANET.001", file);
    RunUntilScriptEnds(back, "<Enter>" + std::to_string(c.option) + "<Enter><Up>");
    std::string text(MenuOption(c.option));
    // The box swallows the Up key: the menu returns with its bar on the option that was chosen, on
    // row 12 + option, rather than one row higher. For option 3 that is row 15.
    EXPECT_RUN(back.pc.video, 12 + c.option, 15, " " + text, kBar) << what;
  }
}

TEST(MessageListTest, TheBarScrollsAtThe13And14EntryBoundaries) {
  // In every case bar_row = 11 + selected - row11. An up mark means that row11 is above 1, a down
  // mark that row11 + 12 is below count.
  struct Case {
    int count;
    std::string keys;
    int bar_row;
    int selected;
    int row11;  // entry on row 11
    bool up_mark, down_mark;
  };
  // With 14 messages, 12 Downs reach row 23 without scrolling and the 13th moves entry 2 to row
  // 11. Going back, 12 Ups only move the bar up to row 11; the 13th scrolls entry 1 into view. In
  // the F1 case the x closes the key window and is not passed on, so the two Downs end on entry 3.
  const Case cases[] = {
      {1, "<Down><Up>", 11, 1, 1, false, false},
      {13, Repeat("<Down>", 12), 23, 13, 1, false, false},
      {13, Repeat("<Down>", 14), 23, 13, 1, false, false},
      {14, "", 11, 1, 1, false, true},
      {14, Repeat("<Down>", 12), 23, 13, 1, false, true},
      {14, Repeat("<Down>", 13), 23, 14, 2, true, false},
      {14, Repeat("<Down>", 13) + Repeat("<Up>", 12), 11, 2, 2, true, false},
      {14, Repeat("<Down>", 13) + Repeat("<Up>", 13), 11, 1, 1, false, true},
      {14, "<Down><F1>x<Down>", 13, 3, 1, false, true},
      {30, Repeat("<Down>", 20), 23, 21, 9, true, true},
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
      // Number fields of one to two digits look the same stored and trimmed.
      EXPECT_RUN(v, c.bar_row, 2, EntryLine(c.selected), kBar) << what;
      for (int row = 11; row <= 23; ++row) {
        int n = c.row11 + (row - 11);
        if (row == c.bar_row) {
          continue;
        }
        if (n <= c.count) {
          EXPECT_RUN(v, row, 10, "SYSOP", kText) << what << ", row " << row;
          // Index 48 of the entry is column 50, the start of the subject. Eleven cells take in the
          // blank after a two-digit number, so "Subject 1" cannot pass for "Subject 12".
          EXPECT_EQ(TextAt(v, row, 50, 11), EntryLine(n).substr(48, 11)) << what << ", row " << row;
        } else {
          EXPECT_EQ(TextAt(v, row, 2, 78), std::string(78, ' ')) << what << ", row " << row;
        }
      }
      EXPECT_RUN(v, 11, 80, c.up_mark ? "↑" : "║", c.up_mark ? kMark : kFrame) << what;
      EXPECT_RUN(v, 23, 80, c.down_mark ? "↓" : "║", c.down_mark ? kMark : kFrame) << what;
      EXPECT_RUN(v, 11, 1, "║", kFrame) << what;
    }
  }
}

TEST(MessageListTest, AShortIndexListsTheRecordsItHolds) {
  for (int option : {3, 6}) {
    TestPc t;
    test::WriteUser(t);
    FixtureSystem s;
    s.messages = NumberedMessages(3);
    test::WriteSystem(t.pc.dos, s);
    SystemFile file = ReadSystemFile(t.pc.dos, "ALPHANET.001");
    // The count line claims five messages while the index holds three.
    file.Line(3) = NumericText(5);
    WriteSystemFile(t.pc.dos, "ALPHANET.001", file);
    RunUntilScriptEnds(t, "<Enter>" + std::to_string(option) + "<Enter><Down><Down><Down>");
    const Video& v = t.pc.video;
    // Option 6 shows the number from the count line, option 3 the number of messages it found. In
    // both, the third Down has nowhere to go and the bar stays on entry 3.
    EXPECT_RUN(v, 8, 47, CountLine(option == 6 ? "5" : "3"), kCount) << option;
    EXPECT_RUN(v, 13, 2, EntryLine(3), kBar) << option;
    EXPECT_EQ(TextAt(v, 14, 2, 78), std::string(78, ' ')) << option;
  }
}

TEST(MessageReaderTest, TheReaderShowsTheHeaderAndTextInTheListsFrame) {
  FixtureSystem s;
  s.messages = NumberedMessages(2);
  // The leading blanks must vanish in the reader's title, which shows #42 under option 6 too,
  // although that list shows the field as stored.
  s.messages[1].number = "  42";
  s.messages[1].text = {"First line of the text", "", "  indented"};
  for (int option : {5, 6}) {
    TestPc t;
    Open(t, s, option, "<Down><Enter>");
    const Video& v = t.pc.video;
    std::string what = "option " + std::to_string(option);
    // The reader's title over the list frame's title; the rest of that title stays.
    EXPECT_RUN(v, 7, 1, "╔[ ALPHANET BBS Message #42 ]════", kFrame) << what;
    // Only the longer title of option 5 shows beyond the reader's.
    EXPECT_EQ(TextAt(v, 7, 34, 2), option == 5 ? "]═" : "══") << what;
    EXPECT_RUN(v, 7, 80, "╗", kFrame) << what;
    EXPECT_RUN(v, 24, 1, "╚", kFrame) << what;
    EXPECT_RUN(v, 24, 80, "╝", kFrame) << what;
    // Row 8 is empty, so the list's count line is gone, and there are no side frames from row 8 to
    // 23: only the top and bottom borders survive from the list. The message starts on row 9 with
    // two header lines and a blank one.
    EXPECT_EQ(test::ScreenText(v, 8, 23),
              "\n"
              "From: SYSOP                                   Date: 01-15-89\n"
              "To  : JOHN DOE                                Subj: Subject 2\n"
              "\n"
              "First line of the text\n"
              "\n"
              "  indented\n"
              "\n\n\n\n\n\n\n\n\n")
        << what;
    EXPECT_RUN(v, 9, 1, "From: SYSOP", kText) << what;
    EXPECT_RUN(v, 9, 47, "Date: 01-15-89", kText) << what;
    EXPECT_RUN(v, 10, 47, "Subj: Subject 2              ", kText) << what;
    EXPECT_RUN(v, 12, 1, "First line of the text", kText) << what;
    EXPECT_EQ(test::AttrAt(v, 8, 1), kFrame) << what;
  }
}

TEST(MessageReaderTest, TheTextScrollsOnlyWhenItIsLongerThanTheWindow) {
  struct Case {
    int text_lines;
    std::string keys;
    int top;  // the line table's line on row 9
  };
  // The window has 14 rows, 9 to 22, so 11 text lines plus 3 header lines just fit and 12 are the
  // first to scroll. For 40 lines the table has 43 and the last top line is 43 - 14 + 1 = 30.
  // Downs beyond that are not remembered: after 35 of them, three Ups give 27, not 30.
  const Case cases[] = {
      {10, "<Down>", 1},
      {11, "<Down><Down>", 1},
      {12, "<Down>", 2},
      {12, "<Down><Down>", 2},
      {12, "<Down><Up>", 1},
      {12, "<Up><F1>x", 1},
      {40, Repeat("<Down>", 29), 30},
      {40, Repeat("<Down>", 35), 30},
      {40, Repeat("<Down>", 35) + Repeat("<Up>", 3), 27},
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
        expected = "From: SYSOP";
      } else if (line == 2) {
        expected = "To  : JOHN DOE";
      } else if (line > 3 && line <= total) {
        expected = "Line " + std::to_string(line - 3);
      }
      // Fourteen cells hold the longest expected text, "To  : JOHN DOE", and stop well before the
      // date and subject in column 47.
      EXPECT_EQ(TextAt(v, row, 1, 14), (expected + std::string(14, ' ')).substr(0, 14))
          << what << ", row " << row;
    }
    EXPECT_EQ(TextAt(v, 23, 1, 80), std::string(80, ' ')) << what;
  }
}

TEST(MessageReaderTest, BlankLinesAtTheEndAreNotShown) {
  struct Case {
    std::vector<std::string> text;
    int down_presses;
    const char* row22;
  };
  // 11 lines and 3 blank ones: 14 lines in the table, no scrolling.
  std::vector<std::string> trailing = TextLines(11);
  trailing.insert(trailing.end(), {"", "   ", "    "});
  const Case cases[] = {
      {trailing, 3, "Line 11"},
      {{" "}, 1, ""},  // only a blank line: the header lines and the empty line
  };
  for (const Case& c : cases) {
    FixtureSystem s;
    s.messages = NumberedMessages(1);
    s.messages[0].text = c.text;
    TestPc t;
    Open(t, s, 3, "<Enter>" + Repeat("<Down>", c.down_presses));
    const Video& v = t.pc.video;
    EXPECT_RUN(v, 9, 1, "From: SYSOP", kText);
    EXPECT_EQ(TextAt(v, 22, 1, 7), (std::string(c.row22) + "       ").substr(0, 7));
  }
}

TEST(MessageReaderTest, LastLinesOfTabsOrFormFeedsAreText) {
  FixtureSystem s;
  s.messages = NumberedMessages(1);
  s.messages[0].text = TextLines(11);
  s.messages[0].text.insert(s.messages[0].text.end(), {"", "\t\t", "\f"});
  // The blank line before the tabs is kept because text follows it, so the table has 3 + 11 + 3 =
  // 17 lines and its last top line is 4, the first text line. A fourth Down changes nothing.
  // Control characters appear as their screen glyphs, one cell for each tab, without expansion.
  for (int downs : {3, 4}) {  // 17 lines: three steps bring the last to row 22, no more
    TestPc t;
    Open(t, s, 3, "<Enter>" + Repeat("<Down>", downs));
    const Video& v = t.pc.video;
    EXPECT_RUN(v, 9, 1, "Line 1 ", kText) << downs;
    EXPECT_EQ(TextAt(v, 21, 1, 3), "○○ ") << downs;
    EXPECT_EQ(TextAt(v, 22, 1, 2), "♀ ") << downs;
  }
}

// A message index of one message whose text link is `link`, over a text file of `records`.
void WriteChain(TestPc& t, std::int64_t link, const std::vector<TextRecord>& records) {
  test::WriteUser(t);
  SystemFile file;
  file.lines = {"CHAIN", "01-15-89", " 1 ", NumericText(static_cast<std::int64_t>(records.size())),
                " 0 "};
  WriteSystemFile(t.pc.dos, "CHAIN.001", file);
  RecordFile index = t.pc.dos.OpenRecords("CHAIN.003", kMessageRecordLength);
  // Addressed to JOHN DOE, the user WriteUser sets up for these tests, so that option 3 lists it.
  index.Put(1, MessageRecord{"1", link, "01-15-89", "chain", "JOHN DOE", "SYSOP"}.Encode());
  RecordFile text = t.pc.dos.OpenRecords("CHAIN.004", kTextRecordLength);
  std::int64_t n = 0;
  // Records are numbered from 1 in the order given, and the second value of each is the number of
  // the next one. A next link of 0 ends the chain.
  for (const TextRecord& r : records) {
    text.Put(++n, r.Encode());
  }
}

TEST(MessageReaderTest, ADamagedChainEndsSafely) {
  struct Case {
    const char* what;
    std::int64_t link;
    std::vector<TextRecord> records;
    std::vector<std::string> shown;  // text lines on rows 12 onwards
  };
  // A link outside the file ends the text after what was already read. A link to a record already
  // shown ends it too, so the loop over records 1, 2 and 3 shows each once. In the last case the
  // chain starts at record 2, and "zero" in record 1 must not appear.
  const Case cases[] = {
      {"link 0", 0, {{"one", 0}}, {}},
      {"link beyond the end", 5, {{"one", 0}}, {}},
      {"next link beyond the end", 1, {{"one", 2}, {"two", 9}}, {"one", "two"}},
      {"a loop back", 1, {{"one", 2}, {"two", 3}, {"three", 1}}, {"one", "two", "three"}},
      {"a link to itself", 2, {{"zero", 0}, {"one", 2}}, {"one"}},
  };
  for (const Case& c : cases) {
    TestPc t;
    WriteChain(t, c.link, c.records);
    RunUntilScriptEnds(t, "<Enter>3<Enter><Enter><Down>");
    const Video& v = t.pc.video;
    EXPECT_RUN(v, 9, 1, "From: SYSOP", kText) << c.what;
    EXPECT_RUN(v, 10, 1, "To  : JOHN DOE", kText) << c.what;
    // Runs one row past the expected text, which must be blank; a loop that went round again would
    // print its first line there.
    for (std::size_t i = 0; i <= c.shown.size(); ++i) {
      std::string expected = i < c.shown.size() ? c.shown[i] : "";
      EXPECT_EQ(TextAt(v, 12 + static_cast<int>(i), 1, 6), (expected + "      ").substr(0, 6))
          << c.what;
    }
  }
}

TEST(MessageReaderTest, AMessageOfAnyLengthIsShownToItsLastLine) {
  FixtureSystem s;
  s.messages = NumberedMessages(1);
  s.messages[0].text = TextLines(150);
  TestPc t;
  Open(t, s, 3, "<Enter>" + Repeat("<Down>", 200));
  EXPECT_EQ(TextAt(t.pc.video, 22, 1, 9), "Line 150 ");
  EXPECT_EQ(TextAt(t.pc.video, 9, 1, 9), "Line 137 ");
}

TEST(MessageReaderTest, EscRedrawsTheListWithTheSameEntryOnTheSameRow) {
  struct Case {
    int option;
    const char* title;
  };
  const Case cases[] = {{3, "╔[ Messages for ALPHANET BBS ]"},
                        {5, "╔[ Messages for ALPHANET BBS ]"},  // "New" is gone
                        {6, "╔[ Messages for ALPHANET BBS ]"}};
  for (const Case& c : cases) {
    FixtureSystem s;
    s.messages = NumberedMessages(20);
    TestPc t;
    // Fifteen Downs put entry 16 on row 23 with entry 4 at the top; three Ups then move only the
    // bar. Row r therefore shows entry r - 7, and entries are hidden both above and below.
    std::string keys = Repeat("<Down>", 15) + Repeat("<Up>", 3);  // entry 13 on row 20
    Open(t, s, c.option, keys + "<Enter><Down><Esc>");
    const Video& v = t.pc.video;
    std::string what = "option " + std::to_string(c.option);
    EXPECT_RUN(v, 7, 1, c.title, kFrame) << what;
    EXPECT_RUN(v, 8, 47, CountLine("20"), kText) << what;  // no longer yellow
    EXPECT_RUN(v, 9, 3, "Msg #", kText) << what;
    EXPECT_RUN(v, 20, 2, EntryLine(13), kBar) << what;
    for (int row = 11; row <= 23; ++row) {
      if (row != 20) {
        EXPECT_RUN(v, row, 2, EntryLine(row - 7), kText) << what << ", row " << row;
      }
    }
    EXPECT_RUN(v, 11, 80, "↑", kMark) << what;
    EXPECT_RUN(v, 23, 80, "↓", kMark) << what;
    EXPECT_RUN(v, 11, 1, "║", kFrame) << what;
    // The list goes on as before.
    TestPc more;
    // Three Downs bring the bar to entry 16 on row 23, and the fourth scrolls to 17 with entry 5
    // at the top. This shows that the list's position, not just its picture, outlives the reader.
    Open(more, s, c.option, keys + "<Enter><Esc><Down><Down><Down><Down>");
    EXPECT_RUN(more.pc.video, 23, 2, EntryLine(17), kBar) << what;
    EXPECT_RUN(more.pc.video, 11, 2, EntryLine(5), kText) << what;
  }
}

TEST(MessageReaderTest, TheViewOfAllMessagesScrollsInItsTitleColour) {
  for (int option : {3, 6}) {
    FixtureSystem s;
    s.messages = NumberedMessages(1);
    s.messages[0].text = TextLines(20);
    TestPc t;
    Open(t, s, option, "<Enter><Down><Down><Up>");
    const Video& v = t.pc.video;
    std::uint8_t scrolled = option == 6 ? kFrame : kText;
    EXPECT_RUN(v, 9, 1, "To  : JOHN DOE", scrolled) << option;  // brought back by Up
    EXPECT_RUN(v, 11, 1, "Line 1", kText) << option;            // from the first page
    EXPECT_RUN(v, 21, 1, "Line 11", kText) << option;
    EXPECT_RUN(v, 22, 1, "Line 12", scrolled) << option;
    EXPECT_RUN(v, 7, 2, "[ ALPHANET BBS Message #1 ]", kFrame) << option;
  }
}

TEST(StatisticsTest, SevenValuesOfTheSystemFile) {
  TestPc t;
  test::WriteUser(t);
  SystemFile file;
  file.lines = {"STATS",      "01-15-89", " 0 ", " 0 ",      " 0 ",   "line six", "123456789",
                "1234567890", "3",        "",    "01-10-89", "12:34", " 45 min "};
  WriteSystemFile(t.pc.dos, "STATS.001", file);
  RunUntilScriptEnds(t, "<Enter>7<Enter>");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 15, 25, "╔[ Statistics ]═", kFrame);
  EXPECT_RUN(v, 25, 57, "╝", kFrame);
  const std::uint8_t kLabel = Attr(12, 0);
  EXPECT_RUN(v, 16, 27, "Last Connect Date  :", kLabel);
  EXPECT_RUN(v, 16, 48, "01-15-89", kText);
  EXPECT_RUN(v, 17, 27, "Last Connect Time  :", kLabel);
  EXPECT_RUN(v, 17, 48, "12:34", kText);
  EXPECT_RUN(v, 18, 27, "Last Time On-Line  :", kLabel);
  EXPECT_RUN(v, 18, 48, " 45 min ", kText);  // as stored
  EXPECT_RUN(v, 20, 27, "Total Uploads      :", kLabel);
  EXPECT_RUN(v, 20, 48, "3", kText);
  EXPECT_RUN(v, 21, 27, "Total Downloads    :", kLabel);
  EXPECT_EQ(TextAt(v, 21, 48, 9), std::string(9, ' '));
  EXPECT_RUN(v, 23, 27, "Security Level     :", kLabel);
  // Values start in column 48 and nine cells fit before the frame in column 57. This one has ten
  // characters and covers the frame, while the nine of the connections value below leave it whole.
  EXPECT_RUN(v, 23, 48, "1234567890", kText);  // over the frame
  EXPECT_RUN(v, 24, 27, "Total Connections  :", kLabel);
  EXPECT_RUN(v, 24, 48, "123456789", kText);
  EXPECT_RUN(v, 24, 57, "║", kFrame);
  EXPECT_EQ(TextAt(v, 19, 26, 31), std::string(31, ' '));
  EXPECT_EQ(TextAt(v, 22, 26, 31), std::string(31, ' '));
}

// Values longer than the row run over the frame up to column 80 and no further: neither onto
// the rows below nor, from the last row, scrolling the banner away.
TEST(StatisticsTest, LongValuesStopAtTheEndOfTheirRow) {
  TestPc t;
  test::WriteUser(t);
  // 64 characters, far more than the 33 cells from column 48 to 80.
  const std::string long_value = "LONG" + std::string(60, '9');
  SystemFile file;
  file.lines = {
      "STATS", "01-15-89" + long_value, "", "", "", "", long_value, "", "", "", "", "12:34", ""};
  WriteSystemFile(t.pc.dos, "STATS.001", file);
  RunUntilScriptEnds(t, "<Enter>7<Enter>");
  const Video& v = t.pc.video;
  EXPECT_EQ(TextAt(v, 2, 22, 15), "T a r n w i c k");
  EXPECT_RUN(v, 15, 25, "╔[ Statistics ]═", kFrame);
  // The cut falls after 33 characters of the joined value, so the date is followed by the first 25
  // characters of long_value.
  EXPECT_RUN(v, 16, 48, ("01-15-89" + long_value).substr(0, 33), kText);
  EXPECT_RUN(v, 17, 27, "Last Connect Time  :", Attr(12, 0));
  // The short value on the next row keeps its blanks, its frame character in column 57 and an
  // empty rest of the row, so nothing wrapped from the row above.
  EXPECT_EQ(TextAt(v, 17, 48, 33), "12:34    ║" + std::string(23, ' '));
  EXPECT_RUN(v, 24, 48, long_value.substr(0, 33), kText);
  EXPECT_RUN(v, 25, 25, "╚", kFrame);
  EXPECT_EQ(TextAt(v, 25, 1, 24), std::string(24, ' '));
}

TEST(StatisticsTest, AShortSystemFileShowsEmptyValuesAndAnyKeyReturns) {
  TestPc t;
  test::WriteUser(t);
  t.dir.Write("SHORT.001", "SHORT\r\n01-15-89\r\n 0 \r\n");
  RunUntilScriptEnds(t, "<Enter>7<Enter>");
  EXPECT_RUN(t.pc.video, 16, 48, "01-15-89", kText);
  EXPECT_EQ(TextAt(t.pc.video, 17, 48, 9), std::string(9, ' '));
  for (const char* leave : {"<Up>", "x", "<Esc>"}) {
    TestPc back;
    test::WriteUser(back);
    back.dir.Write("SHORT.001", "SHORT\r\n01-15-89\r\n 0 \r\n");
    // The key that closes the view does nothing else: after Up the menu bar is still on option 7,
    // and Esc goes back no further than the menu.
    RunUntilScriptEnds(back, std::string("<Enter>7<Enter>") + leave);
    EXPECT_RUN(back.pc.video, 19, 15, " (7) Display Statistics", kBar) << leave;
    // Row 24 crossed the box, from its left frame in column 25 to the right one in column 57;
    // blanks there show that the box was erased.
    EXPECT_EQ(TextAt(back.pc.video, 24, 25, 33), std::string(33, ' ')) << leave;
  }
}

}  // namespace
}  // namespace twk
