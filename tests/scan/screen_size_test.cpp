// SPDX-License-Identifier: MIT
// The Viewer in terminals of other sizes: row 1 stays blank on every screen (a terminal of 24
// rows shows rows 2 on), the lists and the reader grow in a taller one, and a resize draws the
// screen again at the new size with the bar, the top line and the typed text kept.

#include <gtest/gtest.h>

#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::Attr;
using test::FixtureSystem;
using test::MessageEntryLine;
using test::NumberedFiles;
using test::NumberedMessages;
using test::Open;
using test::Repeat;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;
using test::TextLines;
using test::WriteUser;

const std::uint8_t kText = Attr(13, 0);
const std::uint8_t kBar = Attr(0, 7);
const std::uint8_t kFrame = Attr(11, 0);
const std::uint8_t kMark = 0x60;

// A system of `messages` numbered messages, the first holding `lines` text lines, and `files`
// numbered files.
FixtureSystem Sized(int messages, int lines, int files) {
  FixtureSystem s;
  s.messages = NumberedMessages(messages);
  if (!s.messages.empty()) {
    s.messages[0].text = TextLines(lines);
  }
  s.files = NumberedFiles(files);
  return s;
}

// A board of `count` conferences, one message in each.
FixtureSystem Conferences(int count) {
  FixtureSystem s;
  s.messages = NumberedMessages(count);
  for (int n = 1; n <= count; ++n) {
    s.messages[static_cast<std::size_t>(n - 1)].text = {"Conf: AREA " + std::to_string(n) + " (" +
                                                        std::to_string(n) + ")"};
  }
  return s;
}

// Row 1 of every screen is blank, so that a terminal of 24 rows, which shows rows 2 on, shows all
// of every screen.
TEST(ScreenSizeTest, RowOneOfEveryScreenIsBlank) {
  struct Case {
    const char* screen;
    int option;  // 0: the keys from the system list
    const char* keys;
  };
  const Case cases[] = {
      {"system list", 0, ""},
      {"keys of the system list", 0, "?"},
      {"menu", 0, "<Enter>"},
      {"new files", 1, ""},
      {"all files, search", 2, "/File"},
      {"messages", 6, ""},
      {"keys of the list", 6, "?"},
      {"reader", 6, "<Enter>"},
      {"conferences", 6, "C"},
      {"statistics", 7, ""},
      {"not found", 6, "/nowhere<Enter>"},
  };
  for (const Case& c : cases) {
    TestPc t;
    if (c.option == 0) {
      WriteUser(t);
      test::WriteSystem(t.pc.dos, Sized(30, 40, 30));
      RunUntilScriptEnds(t, c.keys);
    } else {
      Open(t, Sized(30, 40, 30), c.option, c.keys);
    }
    EXPECT_EQ(TextAt(t.pc.video, 1, 1, 80), std::string(80, ' ')) << c.screen;
    EXPECT_EQ(TextAt(t.pc.video, 2, 22, 15), "T a r n w i c k") << c.screen;
  }
}

// In 40 rows the Systems box, the listings, the message list, the reader and the conference
// window have 15 rows more; their frames, scroll marks and the status line move down with them.
TEST(ScreenSizeTest, ATallerTerminalGivesTheListsAndTheReaderItsRows) {
  {
    TestPc t("", 40);
    WriteUser(t);
    for (int n = 10; n < 40; ++n) {
      FixtureSystem s;
      s.name = "SYSTEM" + std::to_string(n);
      test::WriteSystem(t.pc.dos, s);
    }
    RunUntilScriptEnds(t, Repeat("<Down>", 26));
    const Video& v = t.pc.video;
    EXPECT_RUN(v, 34, 3, "╚═", kFrame);       // the box's bottom, row 19 at 80x25
    EXPECT_RUN(v, 33, 4, " SYSTEM36", kBar);  // the 27th entry, the box scrolled one row
    EXPECT_EQ(TextAt(v, 8, 5, 8), "SYSTEM11");
  }
  {
    TestPc t("", 40);
    Open(t, Sized(40, 5, 0), 6, "");
    const Video& v = t.pc.video;
    EXPECT_RUN(v, 39, 1, "╚═", kFrame);
    EXPECT_RUN(v, 38, 3, "28", kText);  // the first page: 28 entries
    EXPECT_RUN(v, 38, 50, "Subject 28", kText);
    EXPECT_RUN(v, 38, 80, "↓", kMark);  // entries 29 to 40 lie below
    EXPECT_EQ(TextAt(v, 37, 80, 1), "║");
  }
  {
    TestPc t("", 40);
    Open(t, Sized(40, 5, 0), 6, "/nowhere<Enter>");
    EXPECT_EQ(TextAt(t.pc.video, 40, 2, 17), "Not found: nowher");
  }
  {
    TestPc t("", 40);
    Open(t, Sized(1, 60, 0), 6, "<Enter>");
    const Video& v = t.pc.video;
    EXPECT_EQ(TextAt(v, 39, 1, 1), "╚");
    EXPECT_EQ(TextAt(v, 39, 80, 1), "╝");
    EXPECT_RUN(v, 37, 1, "Line 26", kText);  // 29 lines on rows 9 to 37
    EXPECT_EQ(TextAt(v, 38, 1, 80), std::string(80, ' '));
  }
  {
    TestPc t("", 40);
    Open(t, Sized(1, 1, 40), 2, "");
    const Video& v = t.pc.video;
    EXPECT_RUN(v, 39, 1, "╚═", kFrame);
    EXPECT_EQ(TextAt(v, 38, 3, 12), "FILE0028.ZIP");
    EXPECT_RUN(v, 38, 80, "↓", kMark);
  }
  {
    TestPc t("", 40);
    Open(t, Conferences(20), 6, "C");
    const Video& v = t.pc.video;
    // All 21 lines, "All conferences" and the 20 conferences, on rows 11 to 31.
    EXPECT_EQ(TextAt(v, 31, 17, 7), "AREA 20");
    EXPECT_EQ(TextAt(v, 32, 15, 2), "╚═");
    EXPECT_EQ(TextAt(v, 31, 66, 1), "║");  // nothing more below
  }
}

// A resize from 25 rows to 40 and back while the reader is open: the same top line, the window as
// tall as the terminal allows, and the keys go on from there.
TEST(ScreenSizeTest, AResizeInTheReaderKeepsItsTopLine) {
  TestPc t;
  Open(t, Sized(1, 60, 0), 3, "<Enter>" + Repeat("<Down>", 10) + "<Rows 40><Rows 25><Rows 40>");
  const Video& v = t.pc.video;
  EXPECT_EQ(v.Rows(), 40);
  EXPECT_RUN(v, 9, 1, "Line 8", kText);  // line 11 of the table: text line 8
  EXPECT_RUN(v, 37, 1, "Line 36", kText);
  EXPECT_EQ(TextAt(v, 39, 1, 1), "╚");
  EXPECT_EQ(TextAt(v, 7, 2, 20), "[ ALPHANET BBS Messa");
  EXPECT_EQ(TextAt(v, 2, 22, 15), "T a r n w i c k");

  TestPc back;
  Open(back, Sized(1, 60, 0), 3, "<Enter>" + Repeat("<Down>", 10) + "<Rows 40><Rows 25><Down>");
  const Video& b = back.pc.video;
  EXPECT_EQ(b.Rows(), 25);
  EXPECT_RUN(b, 9, 1, "Line 9", kText);  // one line on from where it was
  EXPECT_RUN(b, 22, 1, "Line 22", kText);
  EXPECT_EQ(TextAt(b, 24, 1, 1), "╚");
  EXPECT_EQ(TextAt(b, 25, 1, 80), std::string(80, ' '));

  // Grown at the end of the message, the window shows the end with as many lines above it as fit.
  TestPc end;
  Open(end, Sized(1, 60, 0), 3, "<Enter><End><Rows 40>");
  EXPECT_RUN(end.pc.video, 37, 1, "Line 60", kText);
  EXPECT_RUN(end.pc.video, 9, 1, "Line 32", kText);
}

// A resize in a list keeps the bar on its entry; back at 80x25 the list is as it was.
TEST(ScreenSizeTest, AResizeInAListKeepsTheBar) {
  const std::string to_20 = Repeat("<Down>", 19);
  TestPc before;
  Open(before, Sized(40, 1, 0), 6, to_20);
  TestPc t;
  Open(t, Sized(40, 1, 0), 6, to_20 + "<Rows 40>");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 23, 2, MessageEntryLine(20), kBar);
  EXPECT_RUN(v, 38, 2, MessageEntryLine(35), kText);
  EXPECT_RUN(v, 39, 1, "╚═", kFrame);
  TestPc back;
  Open(back, Sized(40, 1, 0), 6, to_20 + "<Rows 40><Rows 25>");
  EXPECT_EQ(test::ScreenText(back.pc.video, 1, 25), test::ScreenText(before.pc.video, 1, 25));
  EXPECT_RUN(back.pc.video, 23, 2, MessageEntryLine(20), kBar);
  // Grown to 40 rows with the bar low in the list, then shrunk: the bar is on the last row.
  TestPc shrunk;
  Open(shrunk, Sized(40, 1, 0), 6, "<Rows 40>" + Repeat("<Down>", 25) + "<Rows 25><Down>");
  EXPECT_RUN(shrunk.pc.video, 23, 2, MessageEntryLine(27), kBar);
  EXPECT_RUN(shrunk.pc.video, 11, 2, MessageEntryLine(15), kText);
}

// A resize while a search text is typed: the prompt and the text come back and typing goes on.
TEST(ScreenSizeTest, AResizeInTheSearchFieldKeepsTheTypedText) {
  TestPc t;
  Open(t, Sized(40, 1, 0), 6, "/Subj<Rows 40>");
  EXPECT_EQ(TextAt(t.pc.video, 15, 23, 10), "Find: Subj");
  TestPc found;
  Open(found, Sized(40, 1, 0), 6, "/Subj<Rows 40>ect 33<Enter>");
  // The bar on its row (the first), the list as far down as its end allows.
  EXPECT_RUN(found.pc.video, 31, 2, MessageEntryLine(33), kBar);
}

// The screens below a key window are drawn again after a resize, with the window over them.
TEST(ScreenSizeTest, AResizeUnderTheKeyWindowDrawsTheScreenBelowAgain) {
  TestPc t;
  Open(t, Sized(40, 1, 0), 6, "?<Rows 40>x");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 11, 2, MessageEntryLine(1), kBar);
  EXPECT_RUN(v, 38, 2, MessageEntryLine(28), kText);
  EXPECT_EQ(TextAt(v, 2, 22, 15), "T a r n w i c k");
}

}  // namespace
}  // namespace twk
