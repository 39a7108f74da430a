// SPDX-License-Identifier: MIT
// Conversations on a packet board: T shows a list in thread order, P opens the message answered,
// ] and [ the next and the previous message of its thread; the keys of the list follow the order
// shown.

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

FixtureMessage Message(int n, const std::string& subject, const std::string& reply_to,
                       std::int64_t answers = 0) {
  FixtureMessage m = test::BoardMessage(n, reply_to, answers);
  m.subject = subject;
  return m;
}

// Two threads: 1 answered by 2, 2 by 4; 3 answered by 5 (by its number only).
void WriteBoard(TestPc& t) {
  test::WriteUser(t);
  FixtureSystem s;
  s.name = "FERNHOLM";
  s.caller = "Dorian";
  s.messages = {Message(1, "Lamp", ""), Message(2, "Re: Lamp", "<1@board>"),
                Message(3, "Ferry", ""), Message(4, "Re: Re: Lamp", "<2@board>"),
                Message(5, "Re: Ferry", "", 3)};
  test::WriteSystem(t.pc.dos, s);
}

// The numbers and subjects of the list's rows 11 to 15, "|" between.
std::string Rows(const Video& video) {
  std::string rows;
  for (int row = 11; row <= 15; ++row) {
    std::string subject = TextAt(video, row, 50, 16);
    rows += (row == 11 ? "" : "|") + TextAt(video, row, 3, 1) + " " +
            subject.substr(0, subject.find_last_not_of(' ') + 1);
  }
  return rows;
}

// The number in the reader's title.
std::string ReaderNumber(const Video& video) {
  return TextAt(video, 7, 2, 24);
}

TEST(ThreadsViewTest, TOrdersTheListByThreadsAndBack) {
  TestPc t;
  WriteBoard(t);
  RunUntilScriptEnds(t, "<Enter>6<Enter>");
  EXPECT_EQ(Rows(t.pc.video), "1 Lamp|2 Re: Lamp|3 Ferry|4 Re: Re: Lamp|5 Re: Ferry");
  RunUntilScriptEnds(t, "<Enter>6<Enter><Down><Down>T");
  EXPECT_EQ(Rows(t.pc.video), "1 Lamp|2   Re: Lamp|4     Re: Re: Lamp|3 Ferry|5   Re: Ferry");
  EXPECT_EQ(TextAt(t.pc.video, 7, 1, 25), "╔[ Threads of FERNHOLM ]═");
  // The bar stays on message 3, now on the fourth row.
  EXPECT_EQ(test::AttrAt(t.pc.video, 14, 3), Attr(0, 7));
  EXPECT_EQ(TextAt(t.pc.video, 14, 3, 1), "3");
  // T again: the index's order, the bar still on 3.
  RunUntilScriptEnds(t, "<Enter>6<Enter><Down><Down>TT");
  EXPECT_EQ(Rows(t.pc.video), "1 Lamp|2 Re: Lamp|3 Ferry|4 Re: Re: Lamp|5 Re: Ferry");
  EXPECT_EQ(TextAt(t.pc.video, 7, 1, 26), "╔[ Messages for FERNHOLM ]");
  EXPECT_EQ(test::AttrAt(t.pc.video, 13, 3), Attr(0, 7));
}

TEST(ThreadsViewTest, TheKeysFollowTheOrderShown) {
  struct Case {
    std::string keys;  // after T in option 6
    std::string shown;
  };
  const Case cases[] = {
      {"<End><Enter>", "[ FERNHOLM Message #5 ]═"},
      {"<Down><Down><Enter>", "[ FERNHOLM Message #4 ]═"},
      {"<Down><Down><Enter><Right>", "[ FERNHOLM Message #3 ]═"},
      {"<Down><Down><Down><Enter><Left>", "[ FERNHOLM Message #4 ]═"},
      {"/Ferry<Enter><Enter>", "[ FERNHOLM Message #3 ]═"},
      {"<Enter>N", "[ FERNHOLM Message #2 ]═"},
      {"<Enter>NN", "[ FERNHOLM Message #4 ]═"},
  };
  for (const Case& c : cases) {
    TestPc t;
    WriteBoard(t);
    RunUntilScriptEnds(t, "<Enter>6<Enter>T" + c.keys);
    EXPECT_EQ(ReaderNumber(t.pc.video), c.shown) << c.keys;
  }
}

TEST(ThreadsViewTest, PAndTheBracketsOpenTheThreadsMessages) {
  struct Case {
    std::string keys;  // in the reader of message 4, opened from the plain list
    std::string shown;
    std::string status;
  };
  const Case cases[] = {
      {"P", "[ FERNHOLM Message #2 ]═", ""},
      {"PP", "[ FERNHOLM Message #1 ]═", ""},
      {"PPP", "[ FERNHOLM Message #1 ]═", "Parent not stored"},
      {"PP<Esc>", "[ FERNHOLM Message #2 ]═", ""},
      {"PP<Esc><Esc>", "[ FERNHOLM Message #4 ]═", ""},
      {"[", "[ FERNHOLM Message #2 ]═", ""},
      {"[[", "[ FERNHOLM Message #1 ]═", ""},
      {"[[[", "[ FERNHOLM Message #1 ]═", "No earlier message in this thread"},
      {"[[]", "[ FERNHOLM Message #2 ]═", ""},
      {"]", "[ FERNHOLM Message #4 ]═", "No later message in this thread"},
      {"P]", "[ FERNHOLM Message #4 ]═", ""},
  };
  for (const Case& c : cases) {
    TestPc t;
    WriteBoard(t);
    RunUntilScriptEnds(t, "<Enter>6<Enter><Down><Down><Down><Enter>" + c.keys);
    EXPECT_EQ(ReaderNumber(t.pc.video), c.shown) << c.keys;
    EXPECT_EQ(TextAt(t.pc.video, 25, 2, static_cast<int>(c.status.size())), c.status) << c.keys;
  }
  // Esc from the last one opened goes back to the list, the bar where it was; what was opened
  // is read.
  TestPc t;
  WriteBoard(t);
  RunUntilScriptEnds(t, "<Enter>6<Enter><Down><Down><Down><Enter>P<Esc><Esc>");
  EXPECT_EQ(TextAt(t.pc.video, 14, 3, 1), "4");
  EXPECT_EQ(test::AttrAt(t.pc.video, 14, 3), Attr(0, 7));
  EXPECT_EQ(TextAt(t.pc.video, 11, 2, 1) + TextAt(t.pc.video, 12, 2, 1) +
                TextAt(t.pc.video, 13, 2, 1) + TextAt(t.pc.video, 14, 2, 1),
            "■ ■ ");
}

// A KEY.THR of the right size whose entries are damaged: every key still leaves the list and the
// reader in order, whatever the entries name.
TEST(ThreadsViewTest, ADamagedIndexLeadsNowhereOutside) {
  for (char fill : {'\xFF', '\x00', '\x02'}) {
    TestPc t;
    WriteBoard(t);
    t.dir.Write("FERNHOLM.THR",
                std::string("TWKTHRD1\x05\0\0\0\0\0\0\0", 16) + std::string(5 * 16, fill));
    // All messages, and those of a conference, whose order is passed over for the list's own.
    for (const char* list : {"", "C<Down><Enter>"}) {
      RunUntilScriptEnds(
          t, std::string("<Enter>6<Enter>") + list + "T<End><Enter>P]][[<Esc>T<Home><Enter>P][");
      EXPECT_EQ(TextAt(t.pc.video, 7, 2, 20), "[ FERNHOLM Message #") << static_cast<int>(fill);
    }
  }
}

}  // namespace
}  // namespace twk
