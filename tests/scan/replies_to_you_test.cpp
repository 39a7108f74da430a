// SPDX-License-Identifier: MIT
// Y in the system list: the messages of every board that answer a message of the user's or are
// addressed to them, newest first, each with its board's name; Enter reads one in its board.

#include <gtest/gtest.h>

#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::Attr;
using test::FixtureMessage;
using test::FixtureSystem;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

FixtureMessage Message(int n, const std::string& date, const std::string& from,
                       const std::string& to, const std::string& reply_to = "",
                       std::int64_t answers = 0) {
  FixtureMessage m = test::BoardMessage(n, reply_to, answers);
  m.date = date;
  m.from = from;
  m.to = to;
  return m;
}

// Two boards that know the user by other names, and a system of captures.
void WriteWorld(TestPc& t) {
  test::WriteUser(t);
  FixtureSystem a;
  a.name = "ALDER";
  a.caller = "Dorian";
  a.messages = {Message(1, "12-01-26", "Dorian", "All"),
                Message(2, "12-03-26", "Ada Quill", "All", "<1@board>"),  // answers you
                Message(3, "12-05-26", "Ezra", "DORIAN"),                 // to you, any case
                Message(4, "12-06-26", "Ezra", "All"),
                Message(5, "12-07-26", "Dorian", "Ada Quill", "<2@board>")};  // yours
  FixtureSystem b;
  b.name = "BIRCH";
  b.caller = "Lamplighter";
  b.messages = {Message(1, "12-02-26", "lamplighter", "All"),
                Message(2, "12-04-26", "Noor", "All", "", 1),  // answers 1 by its number
                Message(3, "12-04-26", "Noor", "JOHN DOE"),    // twk.dt1's name
                Message(4, "12-08-26", "Noor", "All")};
  FixtureSystem c;  // captures: no threads, the name of twk.dt1 only
  c.name = "CEDAR";
  c.messages = test::NumberedMessages(2);
  c.messages[0].date = "11-30-26";
  c.messages[1].to = "DORIAN";
  for (const FixtureSystem& s : {a, b, c}) {
    test::WriteSystem(t.pc.dos, s);
  }
}

// The list's rows 11 on: sign, board, number, "|" between.
std::string Rows(const Video& video, int count) {
  std::string rows;
  for (int row = 11; row < 11 + count; ++row) {
    std::string board = TextAt(video, row, 3, 15);
    rows += (row == 11 ? "" : "|") + std::string(TextAt(video, row, 2, 1) == "■" ? "*" : "") +
            board.substr(0, board.find(' ')) + " " + TextAt(video, row, 19, 1);
  }
  return rows;
}

TEST(RepliesToYouTest, EveryBoardsMessagesToYouNewestFirst) {
  TestPc t;
  WriteWorld(t);
  RunUntilScriptEnds(t, "Y");
  EXPECT_EQ(TextAt(t.pc.video, 7, 1, 36), "╔[ Messages to You on Every Board ]═");
  EXPECT_EQ(TextAt(t.pc.video, 8, 47, 29), "[      5 ] Available Messages");
  EXPECT_EQ(Rows(t.pc.video, 6), "*ALDER 3|*BIRCH 3|*BIRCH 2|*ALDER 2|CEDAR 1|  ");
  // Enter reads it in its board; Esc comes back, the message read; Esc again to the systems,
  // which count what is left unread.
  RunUntilScriptEnds(t, "Y<Down><Enter>");
  EXPECT_EQ(TextAt(t.pc.video, 7, 2, 20), "[ BIRCH Message #3 ]");
  EXPECT_EQ(TextAt(t.pc.video, 9, 1, 20), "From: Noor          ");
  RunUntilScriptEnds(t, "Y<Down><Enter><Right><Esc>");
  EXPECT_EQ(Rows(t.pc.video, 5), "*ALDER 3|BIRCH 3|BIRCH 2|*ALDER 2|CEDAR 1");
  EXPECT_EQ(test::AttrAt(t.pc.video, 13, 3), Attr(0, 7));  // the entry last read
  RunUntilScriptEnds(t, "Y<Down><Enter><Right><Esc><Esc>");
  EXPECT_EQ(TextAt(t.pc.video, 9, 4, 37), " BIRCH                    2 01-15-89 ");
  EXPECT_EQ(TextAt(t.pc.video, 8, 4, 37), " ALDER                    5 01-15-89 ");  // the bar
  EXPECT_EQ(TextAt(t.pc.video, 10, 4, 37), " CEDAR                      01-15-89 ");
  // N goes to the next unread one.
  RunUntilScriptEnds(t, "Y<Down><Enter><Right><Esc>N");
  EXPECT_EQ(test::AttrAt(t.pc.video, 14, 3), Attr(0, 7));
}

}  // namespace
}  // namespace twk
