// SPDX-License-Identifier: MIT
// The changes of the caller's conferences in the conference window of a packet board: the marks,
// "+", "-", "*" and "U", what waits for twkdial afterwards, the waiting list that shows each
// change as a line, and a board that takes no changes.

#include <gtest/gtest.h>

#include "formats/board_info.h"
#include "formats/reply_store.h"
#include "tests/scan/browse_fixture.h"
#include "tests/support/reply_print.h"

namespace twk {
namespace {

using Kind = ConferenceChange::Kind;
using test::Attr;
using test::FixtureSystem;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

const std::uint8_t kStatus = Attr(14, 0);

// A packet board with messages in conferences 3 and 12.
FixtureSystem Board() {
  FixtureSystem s = test::PacketBoard();
  s.caller = "Dorian";
  return s;
}

BoardInfo TakingChanges() {
  BoardInfo info;
  info.conferences = {{3, "Lighthouse"}, {12, "Swap Meet"}};
  info.areas = {{3, "aX"}, {12, "X"}};
  info.qwke = true;
  return info;
}

// The Viewer run into the conference window of the list of all messages, and on through `keys`.
void InWindow(TestPc& t, const BoardInfo& info, const std::string& keys) {
  test::WriteUser(t);
  test::WriteSystem(t.pc.dos, Board());
  WriteBoardInfo(t.pc.dos, "FERNHOLM", info);
  RunUntilScriptEnds(t, "<Enter>6<Enter>C" + keys);
}

// The window's conference lines as shown: mark, name, count.
std::vector<std::string> WindowLines(const TestPc& t) {
  return {TextAt(t.pc.video, 12, 16, 50), TextAt(t.pc.video, 13, 16, 50)};
}

// The square of "in the scan" is CP437 254, which the screen's text gives in UTF-8.
std::string Line(char mark, const std::string& name, int count) {
  std::string line =
      " " + (mark == '\xFE' ? std::string("\u25A0") : std::string(1, mark)) + " " + name;
  line.resize(41 + (mark == '\xFE' ? 2 : 0), ' ');
  std::string number = std::to_string(count);
  return line + std::string(8 - number.size(), ' ') + number + " ";
}

TEST(ConferenceChangesTest, TheKeysKeepAChangeAndTheMarksShowIt) {
  const char kScan = '\xFE';
  struct Case {
    const char* what;
    std::string keys;  // in the window, the bar on "All conferences"
    std::vector<ConferenceChange> waiting;
    char lighthouse, swap_meet;  // the marks after the keys
    std::string status;
  };
  const Case cases[] = {
      {"nothing pressed", "", {}, kScan, ' ', ""},
      {"drop",
       "<Down>-",
       {{"", 3, Kind::kDrop, 0}},
       '-',
       ' ',
       "Lighthouse: to be dropped; 1 change waits for twkdial"},
      {"add",
       "<Down><Down>+",
       {{"", 12, Kind::kAdd, 0}},
       kScan,
       '+',
       "Swap Meet: to be added; 1 change waits for twkdial"},
      {"add with the last 50",
       "<Down><Down>*50<Enter>",
       {{"", 12, Kind::kAddLast, 50}},
       kScan,
       '*',
       "Swap Meet: to be added with its last 50 messages; 1 change waits for twkdial"},
      {"add with the last, Esc at the prompt", "<Down><Down>*5<Esc>", {}, kScan, ' ', ""},
      {"both, then the drop undone",
       "<Down>-<Down>+<Up>U",
       {{"", 12, Kind::kAdd, 0}},
       kScan,
       '+',
       "Lighthouse: change undone; 1 change waits for twkdial"},
      {"a drop taken back by +",
       "<Down>-+",
       {},
       kScan,
       ' ',
       "Lighthouse: stays in the scan; 0 changes wait for twkdial"},
      {"add one in the scan",
       "<Down>+",
       {},
       kScan,
       ' ',
       "Lighthouse: in the scan already; 0 changes wait for twkdial"},
      {"the drop replaced by an add with the last 9",
       "<Down>-*9<Enter>",
       {{"", 3, Kind::kAddLast, 9}},
       '*',
       ' ',
       "Lighthouse: to be added with its last 9 messages; 1 change waits for twkdial"},
      {"on All conferences", "+", {}, kScan, ' ', "Choose a conference to change"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPc t;
    InWindow(t, TakingChanges(), c.keys);
    EXPECT_EQ(WindowLines(t), (std::vector<std::string>{Line(c.lighthouse, "Lighthouse", 1),
                                                        Line(c.swap_meet, "Swap Meet", 1)}));
    std::vector<ConferenceChange> waiting = WaitingChanges(t.pc.dos, "FERNHOLM");
    for (ConferenceChange& change : waiting) {
      EXPECT_FALSE(change.id.empty());
      change.id.clear();
    }
    EXPECT_EQ(waiting, c.waiting);
    EXPECT_EQ(TextAt(t.pc.video, 25, 2, static_cast<int>(c.status.size())), c.status);
    if (!c.status.empty()) {
      EXPECT_RUN(t.pc.video, 25, 2, c.status, kStatus);
    }
  }
}

// A board that takes changes by control messages but sends no TOREADER.EXT: the scan is not
// known, so no conference is marked in it and "-" keeps a drop.
TEST(ConferenceChangesTest, WithoutQwkeTheScanIsUnknownAndADropIsKept) {
  BoardInfo info = TakingChanges();
  info.qwke = false;
  info.areas.clear();
  info.control_name = "SBBS";
  info.control_types = {"ADD", "DROP"};
  TestPc t;
  InWindow(t, info, "<Down>-");
  EXPECT_EQ(WindowLines(t),
            (std::vector<std::string>{Line('-', "Lighthouse", 1), Line(' ', "Swap Meet", 1)}));
  EXPECT_EQ(WaitingChanges(t.pc.dos, "FERNHOLM").size(), 1u);
}

// A board that takes no changes (no QWKE, no control types): the window is as it always was, and
// the keys say why they do nothing.
TEST(ConferenceChangesTest, ABoardThatTakesNoChangesShowsNoMarks) {
  BoardInfo none = TakingChanges();
  none.qwke = false;
  TestPc plain;
  test::WriteUser(plain);
  test::WriteSystem(plain.pc.dos, Board());
  RunUntilScriptEnds(plain, "<Enter>6<Enter>C<Down>");
  for (std::string keys : {"<Down>+", "<Down>-", "<Down>U", "<Down>*"}) {
    SCOPED_TRACE(keys);
    TestPc t;
    InWindow(t, none, keys);
    EXPECT_EQ(test::ScreenText(t.pc.video, 1, 24), test::ScreenText(plain.pc.video, 1, 24));
    EXPECT_EQ(TextAt(t.pc.video, 25, 2, 43), "This board takes no changes from the reader");
    EXPECT_FALSE(t.dir.Exists("FERNHOLM.OUT"));
  }
}

// O lists each change on a line of its own after the replies; D and Y delete one.
TEST(ConferenceChangesTest, TheWaitingListShowsEachChange) {
  TestPc t;
  test::WriteUser(t);
  test::WriteSystem(t.pc.dos, Board());
  WriteBoardInfo(t.pc.dos, "FERNHOLM", TakingChanges());
  KeepReply(
      t.pc.dos, "FERNHOLM",
      {"r1", 3, "Ada Quill", "Dorian", "Re: The lighthouse", "17", "12-21-26", "09:15", {"x"}});
  KeepChange(t.pc.dos, "FERNHOLM", {"c1", 3, Kind::kDrop, 0});
  KeepChange(t.pc.dos, "FERNHOLM", {"c2", 12, Kind::kAddLast, 20});
  RunUntilScriptEnds(t, "<Enter>6<Enter>O");
  EXPECT_EQ(TextAt(t.pc.video, 8, 47, 18), "[      3 ] Waiting");
  EXPECT_EQ(TextAt(t.pc.video, 11, 3, 76),
            "Ada Quill                  Re: The lighthouse                   3           ");
  EXPECT_EQ(TextAt(t.pc.video, 12, 3, 76),
            "Conference change          Drop Lighthouse                      3           ");
  EXPECT_EQ(TextAt(t.pc.video, 13, 3, 76),
            "Conference change          Add Swap Meet, its last 20 again     12          ");

  TestPc deleting;
  test::WriteUser(deleting);
  test::WriteSystem(deleting.pc.dos, Board());
  WriteBoardInfo(deleting.pc.dos, "FERNHOLM", TakingChanges());
  KeepChange(deleting.pc.dos, "FERNHOLM", {"c1", 3, Kind::kDrop, 0});
  KeepChange(deleting.pc.dos, "FERNHOLM", {"c2", 12, Kind::kAdd, 0});
  RunUntilScriptEnds(deleting, "<Enter>6<Enter>O<Down>DY");
  EXPECT_EQ(WaitingChanges(deleting.pc.dos, "FERNHOLM"),
            (std::vector<ConferenceChange>{{"c1", 3, Kind::kDrop, 0}}));
  EXPECT_EQ(TextAt(deleting.pc.video, 25, 2, 14), "Change deleted");
}

}  // namespace
}  // namespace twk

namespace twk {
namespace {

// "?" in the window names its keys; those of the changes only where the board takes them.
TEST(ConferenceChangesTest, TheWindowsKeysNameTheChanges) {
  BoardInfo none = TakingChanges();
  none.qwke = false;
  for (bool takes : {true, false}) {
    SCOPED_TRACE(takes);
    TestPc t;
    InWindow(t, takes ? TakingChanges() : none, "?");
    std::string screen = test::ScreenText(t.pc.video, 1, 25);
    EXPECT_NE(screen.find("Enter"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("add it to the scan") != std::string::npos, takes) << screen;
    EXPECT_EQ(screen.find("undo its waiting change") != std::string::npos, takes) << screen;
  }
}

}  // namespace
}  // namespace twk
