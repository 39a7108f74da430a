// SPDX-License-Identifier: MIT
// What the Viewer shows of what a packet board's files keep beyond the records: private
// messages marked in the lists and the reader, every conference of the board in the conference
// window, and B, the files kept of its packets, each shown in the reader's window.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <ctime>

#include "formats/message_details.h"
#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::FixtureSystem;
using test::PacketBoard;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

// The packet board of the browsing tests, its caller named, with its files as the import
// leaves them: details of the two messages (17 private), and the board file.
void WriteBoard(TestPc& t, bool details = true) {
  test::WriteUser(t);
  test::WriteSystem(t.pc.dos, PacketBoard());
  SystemFile file = ReadSystemFile(t.pc.dos, "FERNHOLM.001");
  file.caller = "Dorian";
  WriteSystemFile(t.pc.dos, "FERNHOLM.001", file);
  if (details) {
    MessageDetails lighthouse;
    lighthouse.status = '*';
    lighthouse.number = 17;
    lighthouse.conference = 3;
    MessageDetails sale;
    sale.number = 18;
    sale.conference = 12;
    std::string values = EncodeDetailValues(lighthouse);
    t.dir.Write("FERNHOLM.005",
                EncodeDetailRecord(lighthouse, 0, static_cast<std::uint32_t>(values.size())) +
                    EncodeDetailRecord(sale, static_cast<std::int64_t>(values.size()), 14));
    t.dir.Write("FERNHOLM.006", values + EncodeDetailValues(sale));
  }
  t.dir.Write("FERNHOLM.BRD",
              "TARNWICK BOARD 1\r\nQWKE no\r\nCONFERENCE 0 E-mail\r\nCONFERENCE 3 Lighthouse\r\n"
              "CONFERENCE 5 Trains\r\nCONFERENCE 12 Swap Meet\r\n");
}

TEST(BoardViewTest, PrivateMessagesAreMarkedInTheListAndTheReader) {
  for (bool details : {true, false}) {
    SCOPED_TRACE(details ? "a board's details" : "no details: no marks");
    TestPc t;
    WriteBoard(t, details);
    RunUntilScriptEnds(t, "<Enter>6<Enter>");
    // Column 2 holds the unread sign, column 9 the private one.
    EXPECT_EQ(TextAt(t.pc.video, 11, 2, 12), details ? "■17    *Ada " : "■17     Ada ");
    EXPECT_EQ(TextAt(t.pc.video, 12, 2, 12), "■18     Ada ");
    TestPc r;
    WriteBoard(r, details);
    RunUntilScriptEnds(r, "<Enter>6<Enter><Enter>");
    EXPECT_EQ(TextAt(r.pc.video, 9, 47, 25),
              details ? "Date: 12-20-26  * Private" : "Date: 12-20-26           ");
  }
}

TEST(BoardViewTest, TheConferenceWindowListsEveryConferenceOfTheBoard) {
  struct Case {
    int option;
    std::string screen;  // rows 10 to 16, columns 15 to 66
  };
  const Case cases[] = {
      {6,
       "╔[ Conferences ]═══════════════════════════════════╗"
       "║ All conferences                                2 ║"
       "║ Lighthouse                                     1 ║"
       "║ Swap Meet                                      1 ║"
       "║ E-mail                                         0 ║"
       "║ Trains                                         0 ║"
       "╚══════════════════════════════════════════════════╝"},
      {3,
       "╔[ Conferences ]═══════════════════════════════════╗"
       "║ All conferences                                1 ║"
       "║ Lighthouse                                     1 ║"
       "║ E-mail                                         0 ║"
       "║ Trains                                         0 ║"
       "║ Swap Meet                                      0 ║"
       "╚══════════════════════════════════════════════════╝"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TestPc t;
    WriteBoard(t);
    RunUntilScriptEnds(t, "<Enter>" + std::to_string(c.option) + "<Enter>C");
    std::string screen;
    for (int row = 10; row <= 16; ++row) {
      screen += TextAt(t.pc.video, row, 15, 52);
    }
    EXPECT_EQ(screen, c.screen);
  }
  // Enter on a conference without messages in the view does nothing; on one with messages the
  // list is limited to it.
  TestPc t;
  WriteBoard(t);
  RunUntilScriptEnds(t, "<Enter>6<Enter>C<End><Enter><Up><Up><Enter>");
  EXPECT_EQ(TextAt(t.pc.video, 7, 1, 40), "╔[ Messages for FERNHOLM - Swap Meet ]══");
}

// The folder's files with a day of their own.
void WriteFolder(const TestPc& t) {
  mkdir(t.dir.PathOf("FERNHOLM.FIL").c_str(), 0755);
  t.dir.Write("FERNHOLM.FIL/BLT-0.1",
              "\x1b[1;33mThe node\x1b[0m is back.\r\n\tIndented\x01h by a tab.\r\n");
  t.dir.Write("FERNHOLM.FIL/photo.jpg", std::string(2500, 'x'));
  t.dir.Write("FERNHOLM.FIL/.twk-AbCdEf", "a temporary file");
  std::tm day{};
  day.tm_year = 126;
  day.tm_mon = 11;
  day.tm_mday = 20;
  day.tm_hour = 12;
  utimbuf times{std::mktime(&day), std::mktime(&day)};
  for (const char* name : {"BLT-0.1", "photo.jpg"}) {
    utime(t.dir.PathOf(std::string("FERNHOLM.FIL/") + name).c_str(), &times);
  }
}

TEST(BoardViewTest, BListsTheFilesOfTheBoardsPacketsAndEnterShowsOne) {
  TestPc t;
  WriteBoard(t);
  WriteFolder(t);
  RunUntilScriptEnds(t, "<Enter>B");
  const Video& v = t.pc.video;
  EXPECT_EQ(TextAt(v, 7, 1, 25), "╔[ Files of FERNHOLM ]═══");
  EXPECT_EQ(TextAt(v, 8, 47, 23), "[      2 ] Board Files ");
  EXPECT_EQ(TextAt(v, 11, 2, 78),
            " BLT-0.1                                                     "
            "53   12-20-26    ");
  EXPECT_EQ(TextAt(v, 12, 2, 78),
            " photo.jpg                                                "
            "2,500   12-20-26    ");
  EXPECT_RUN(v, 11, 2, " BLT-0.1", test::Attr(0, 7));
  EXPECT_EQ(TextAt(v, 13, 2, 78), std::string(78, ' '));

  TestPc r;
  WriteBoard(r);
  WriteFolder(r);
  RunUntilScriptEnds(r, "<Enter>B<Enter>");
  EXPECT_EQ(TextAt(r.pc.video, 7, 1, 12), "╔[ BLT-0.1 ]");
  EXPECT_EQ(TextAt(r.pc.video, 9, 1, 30), "The node is back.             ");
  EXPECT_EQ(TextAt(r.pc.video, 10, 1, 30), "        Indented by a tab.    ");
  // Esc goes back to the list, Esc again to the menu.
  TestPc back;
  WriteBoard(back);
  WriteFolder(back);
  RunUntilScriptEnds(back, "<Enter>B<Down><Enter><Esc>");
  EXPECT_RUN(back.pc.video, 12, 2, " photo.jpg", test::Attr(0, 7));
}

// A board's screen of ANSI art: the screen cleared, a title in colour, a box drawn with cursor
// moves, text placed at a row and column with Ctrl-A colours, codes the reader does not draw (a
// terminal mode, a pause, a report of the cursor), and a record of the art's maker after the end
// of the DOS text.
void WriteHello(const TestPc& t) {
  mkdir(t.dir.PathOf("FERNHOLM.FIL").c_str(), 0755);
  t.dir.Write(
      "FERNHOLM.FIL/HELLO",
      "\x1b[2J\x1b[H\x1b[1;37;44m Fernholm \x1b[0m\x1b[?7h\r\n"
      "\x1b[31m\xDA\xC4\xC4\xBF\x1b[B\x1b[4D\xB3\x1b[2C\xB3\x1b[B\x1b[4D\xC0\xC4\xC4\xD9\r\n"
      "\x1b[0m\x1b[5;20HAt \x01gcolumn\x01n 20\x01p\x1b[6n\r\n"
      "\x1aSAUCE00Fernholm hello");
}

void ShowHello(TestPc& t, const std::string& keys) {
  WriteBoard(t);
  WriteHello(t);
  RunUntilScriptEnds(t, "<Enter>" + keys);
}

// B draws a board's screen as its callers saw it, as the reader draws a message; A shows it plain
// and back, and the choice is the reader's: made in one, it holds in the other.
TEST(BoardViewTest, ABoardsScreenIsDrawnAsItsCallersSawIt) {
  using test::Attr;
  TestPc t;
  ShowHello(t, "B<Enter>");
  const Video& v = t.pc.video;
  EXPECT_EQ(TextAt(v, 7, 1, 10), "╔[ HELLO ]");
  EXPECT_RUN(v, 9, 1, " Fernholm ", Attr(15, 1));
  EXPECT_RUN(v, 9, 11, std::string(70, ' '), Attr(7, 0));
  EXPECT_RUN(v, 10, 1, "┌──┐", Attr(4, 0));
  EXPECT_RUN(v, 11, 1, "│", Attr(4, 0));
  EXPECT_RUN(v, 11, 2, "  ", Attr(7, 0));  // moved over: nothing written
  EXPECT_RUN(v, 11, 4, "│", Attr(4, 0));
  EXPECT_RUN(v, 12, 1, "└──┘", Attr(4, 0));
  EXPECT_RUN(v, 13, 1, std::string(19, ' '), Attr(7, 0));
  EXPECT_RUN(v, 13, 20, "At ", Attr(7, 0));
  EXPECT_RUN(v, 13, 23, "column", Attr(2, 0));
  EXPECT_RUN(v, 13, 29, " 20", Attr(7, 0));
  EXPECT_EQ(TextAt(v, 13, 32, 49), std::string(49, ' '));
  for (int row = 14; row <= 22; ++row) {
    EXPECT_RUN(v, row, 1, std::string(80, ' '), Attr(13, 0)) << row;
  }

  const std::uint8_t text = Attr(13, 0);
  for (const char* keys : {"B<Enter>a", "6<Enter><Enter>a<Esc><Esc>B<Enter>"}) {
    SCOPED_TRACE(keys);
    TestPc plain;
    ShowHello(plain, keys);
    const Video& p = plain.pc.video;
    EXPECT_RUN(p, 9, 1, " Fernholm ", text);
    EXPECT_RUN(p, 10, 1, "┌──┐││└──┘", text);
    EXPECT_RUN(p, 11, 1, "At column 20", text);
    EXPECT_EQ(TextAt(p, 12, 1, 80), std::string(80, ' '));
  }
  TestPc again;
  ShowHello(again, "B<Enter>aA");
  EXPECT_EQ(test::ScreenText(again.pc.video, 1, 24), test::ScreenText(v, 1, 24));
  EXPECT_RUN(again.pc.video, 9, 1, " Fernholm ", Attr(15, 1));
  EXPECT_RUN(again.pc.video, 25, 2, "Colours as sent", Attr(14, 0));
}

// A screen of art sent as one line of 85,000 bytes, its rows made by the wrap at the 80th column,
// longer than the plain text keeps of a line: drawn to its end.
TEST(BoardViewTest, AScreenOfOneLongLineIsDrawnToItsEnd) {
  std::string art;
  for (int row = 1; row <= 1000; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "Row %04d", row);
    art += "\x1b[3" + std::to_string(row % 7) + "m" + number + std::string(72, ' ');
  }
  TestPc t;
  WriteBoard(t);
  mkdir(t.dir.PathOf("FERNHOLM.FIL").c_str(), 0755);
  t.dir.Write("FERNHOLM.FIL/WIDE.ANS", art);
  RunUntilScriptEnds(t, "<Enter>B<Enter><End>");
  EXPECT_RUN(t.pc.video, 21, 1, "Row 0999", test::Attr(5, 0));  // ANSI 35, magenta
  EXPECT_RUN(t.pc.video, 22, 1, "Row 1000", test::Attr(3, 0));  // ANSI 36, cyan
}

TEST(BoardViewTest, BIsForPacketBoardsAlone) {
  TestPc empty;  // a board whose packets held nothing more
  WriteBoard(empty);
  RunUntilScriptEnds(empty, "<Enter>B");
  EXPECT_EQ(TextAt(empty.pc.video, 14, 29, 24), "No Board Files Available");
  // A system of captures: B does nothing, the menu stays as it was.
  TestPc captures, before;
  FixtureSystem s = PacketBoard();
  for (TestPc* t : {&captures, &before}) {
    test::WriteUser(*t);
    test::WriteSystem(t->pc.dos, s);
    WriteFolder(*t);
  }
  RunUntilScriptEnds(captures, "<Enter>B");
  RunUntilScriptEnds(before, "<Enter>");
  EXPECT_EQ(test::ScreenText(captures.pc.video, 1, 25), test::ScreenText(before.pc.video, 1, 25));
}

}  // namespace
}  // namespace twk
