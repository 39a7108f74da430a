// SPDX-License-Identifier: MIT
// The changes of the caller's conferences taken to the stateful stand-in board in the REP, by the
// board's rules (TODOOR.EXT for a caller with QWKE, else messages to its control name), each
// checked on the next packet the board builds; and the files asked for by request on a board
// of HTTP alone, which come in the packet.

#include <gtest/gtest.h>

#include <regex>

#include "formats/board_info.h"
#include "formats/file_marks.h"
#include "formats/reply_store.h"
#include "formats/system_db.h"
#include "platform/archive.h"
#include "platform/text_field.h"
#include "tests/dial/board_checks.h"
#include "tests/dial/board_json.h"
#include "tests/dial/dial_world.h"
#include "tests/dial/stand_in_board.h"
#include "tests/support/reply_print.h"

namespace twk {
namespace {

using Kind = ConferenceChange::Kind;
using test::Dialed;
using test::LastLogged;
using test::MemberOf;
using test::StandInBoard;
using test::World;

// What the board said of itself in its packet, as the Viewer's import keeps it.
BoardInfo Said(const test::BoardOptions& options) {
  BoardInfo info;
  info.qwke = options.qwke;
  if (options.control != "null") {
    info.control_name = options.control.substr(1, options.control.size() - 2);
    info.control_types = {"ADD", "DROP"};
  }
  return info;
}

const std::vector<ConferenceChange> kChanges{
    {"c1", 2, Kind::kDrop, 0}, {"c2", 3, Kind::kAdd, 0}, {"c3", 260, Kind::kAddLast, 5}};

TEST(DialChanges, TheBoardIsToldByItsRulesAndTheNextPacketShowsIt) {
  struct Case {
    const char* what;
    test::BoardOptions board;
    std::vector<std::string> server;   // more options
    const char* line;                  // a regular expression for the board's line
    std::string to_door;               // TODOOR.EXT of the REP
    std::vector<std::string> control;  // the subjects of the messages to the control name
    std::string built;                 // the board's BUILT line of the next packet
    std::size_t waiting_after;         // changes still waiting
  };
  const Case cases[] = {
      {"a caller with QWKE",
       {},
       {},
       "Tarnhall: 3 conference changes sent; TARNHALL\\.QWK, .*",
       "AREA 2 D\r\nAREA 3 a\r\nAREA 260 a\r\nRESET 260 5\r\n",
       {},
       "BUILT 1:1 3:1 260:6",
       0},
      {"a caller without QWKE",
       {.qwke = false},
       {},
       "Tarnhall: 3 conference changes sent; TARNHALL\\.QWK, .*",
       "",
       {"DROP", "ADD", "ADD -5"},
       "BUILT 1:1 3:1 260:6",
       0},
      {"a board that takes ADD and DROP alone",
       {.qwke = false, .control = "\"MYSTICQWK\""},
       {},
       "Tarnhall: 3 conference changes sent; TARNHALL\\.QWK, .*",
       "",
       {"DROP", "ADD", "ADD"},
       "BUILT 1:1 3:1 260:1",
       0},
      {"a board that takes no changes",
       {.qwke = false, .control = "null"},
       {},
       "Tarnhall: conference changes kept: the board takes no changes from the reader; "
       "TARNHALL\\.QWK, .*",
       "",
       {},
       "BUILT 1:1 2:1",
       3},
      {"a REP refused",
       {},
       {"--refuse-upload", "553"},
       "Tarnhall: 3 conference changes not sent: .*553.*, kept for the next call; "
       "TARNHALL\\.QWK, .*",
       "",
       {},
       "BUILT 1:1 2:1",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    std::unique_ptr<StandInBoard> called = test::Tarnhall(w, c.board, c.server);
    StandInBoard& board = *called;
    WriteBoardInfo(w.dos, "TARNHALL", Said(c.board));
    for (const ConferenceChange& change : kChanges) {
      KeepChange(w.dos, "TARNHALL", change);
    }
    Dialed dialed = w.Dial();
    EXPECT_TRUE(std::regex_match(dialed.out, std::regex(std::string(c.line) + "\n"))) << dialed.out;
    EXPECT_EQ(LastLogged(board, "BUILT"), c.built);
    EXPECT_EQ(WaitingChanges(w.dos, "TARNHALL").size(), c.waiting_after);
    std::vector<std::string> received = board.Received();
    if (c.waiting_after > 0) {
      EXPECT_TRUE(received.empty());
      continue;
    }
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(MemberOf(received[0], "TODOOR.EXT"), c.to_door);
    test::ScratchDir scratch;
    Dos rep(DirectoryOf(received[0]));
    ReplyPacket got = ReadReplyPacket(rep.OpenFile(received[0].substr(received[0].rfind('/') + 1)),
                                      scratch.path());
    std::vector<std::string> subjects;
    for (const Reply& message : got.replies) {
      EXPECT_EQ(message.to, c.board.control.substr(1, c.board.control.size() - 2));
      subjects.push_back(message.subject);
    }
    EXPECT_EQ(subjects, c.control);
    if (c.board.qwke) {
      std::string to_reader = MemberOf(w.dir.PathOf("TARNHALL.QWK"), "TOREADER.EXT");
      EXPECT_NE(to_reader.find("AREA 2 X\r\nAREA 3 aX\r\n"), std::string::npos) << to_reader;
      EXPECT_NE(to_reader.find("AREA 260 aX\r\n"), std::string::npos) << to_reader;
    }
  }
}

// A board the Viewer keeps under the key of its name (a system first made of captures) has what
// it said of itself beside that system's files, while its replies, changes and marks wait under
// its QWK ID: the board is still told by its rules, here by messages to its control name.
TEST(DialChanges, ABoardKeptUnderAnotherKeyIsToldByItsRules) {
  World w;
  const test::BoardOptions options{.qwke = false};
  std::unique_ptr<StandInBoard> called = test::Tarnhall(w, options);
  StandInBoard& board = *called;
  SystemFile system;
  system.Line(1) = "Lantern Hall";
  system.caller = "Lamplighter";
  system.bbs_id = "TARNHALL";
  WriteSystemFile(w.dos, SystemFileName("LANTERNH"), system);
  WriteBoardInfo(w.dos, "LANTERNH", Said(options));
  for (const ConferenceChange& change : kChanges) {
    KeepChange(w.dos, "TARNHALL", change);
  }
  Dialed dialed = w.Dial();
  EXPECT_TRUE(dialed.out.starts_with("Tarnhall: 3 conference changes sent; TARNHALL.QWK, "))
      << dialed.out;
  EXPECT_EQ(LastLogged(board, "BUILT"), "BUILT 1:1 3:1 260:6");
  EXPECT_TRUE(WaitingChanges(w.dos, "TARNHALL").empty());
}

// A REP the board's HTTP side refuses: the changes wait for the next call, and the packet the
// board builds shows the scan unchanged.
TEST(DialChanges, ARepRefusedOverHttpKeepsTheChanges) {
  struct Case {
    const char* code;
    const char* line;  // a regular expression for the board's line
  };
  const Case cases[] = {
      {"409",
       "Tarnhall: 3 conference changes kept for the next call: the board has replies of an "
       "earlier call to take in \\(.*409.*\\); TARNHALL\\.QWK, .*"},
      {"500",
       "Tarnhall: 3 conference changes not sent: .*500.*, kept for the next call; "
       "TARNHALL\\.QWK, .*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    World w;
    StandInBoard board({"http", "--name", "TARNHALL.qwk", "--refuse-upload", c.code}, {},
                       test::TarnhallJson());
    test::WriteConfiguration(w.dos, {test::Board("http://" + board.Address(), "Tarnhall")});
    ASSERT_EQ(w.Dial().status, 0);  // the first packet names the board's QWK ID
    w.dos.DeleteIfPresent("TARNHALL.QWK");
    WriteBoardInfo(w.dos, "TARNHALL", Said({}));
    for (const ConferenceChange& change : kChanges) {
      KeepChange(w.dos, "TARNHALL", change);
    }
    Dialed dialed = w.Dial();
    EXPECT_TRUE(std::regex_match(dialed.out, std::regex(std::string(c.line) + "\n"))) << dialed.out;
    EXPECT_EQ(board.Count("POST upload"), 1);
    EXPECT_EQ(LastLogged(board, "BUILT"), "BUILT 1:1 2:1");
    EXPECT_EQ(WaitingChanges(w.dos, "TARNHALL"), kChanges);
    EXPECT_TRUE(board.Received().empty());
  }
}

// A board of HTTP alone has no path to its files: a marked file is asked for by a request in
// the REP, and comes in the packet, whose import keeps it with the board's files.
TEST(DialChanges, AFileOfABoardOfHttpAloneIsRequestedAndComesInThePacket) {
  World w;
  StandInBoard board({"http", "--name", "TARNHALL.qwk"}, {}, test::TarnhallJson());
  test::WriteConfiguration(w.dos, {test::Board("http://" + board.Address(), "Tarnhall")});
  ASSERT_EQ(w.Dial().status, 0);  // the first packet names the board's QWK ID
  w.dos.DeleteIfPresent("TARNHALL.QWK");
  WriteBoardInfo(w.dos, "TARNHALL", Said({}));
  const MarkedFile tools{"(1) MAIN (2) Dos/Windows", "MAIN", "Dos/Windows", "TOOLS.ZIP", "4.9K"};
  const MarkedFile gone{"(1) MAIN (1) Utilities", "MAIN", "Utilities", "gone.zip", "1K"};
  ToggleMark(w.dos, "TARNHALL", tools);
  ToggleMark(w.dos, "TARNHALL", gone);
  Dialed dialed = w.Dial();
  EXPECT_TRUE(std::regex_match(
      dialed.out,
      std::regex("Tarnhall: 2 file requests sent; TARNHALL\\.QWK, .*; 1 file came in the packet: "
                 "TOOLS\\.ZIP; gone\\.zip not in the packet, looked for next call\n")))
      << dialed.out;
  EXPECT_EQ(MemberOf(w.dir.PathOf("TARNHALL.QWK"), "TOOLS.ZIP").size(), 5000u);
  EXPECT_NE(board.Log().find("FREQ TOOLS.ZIP QUEUED /MAIN/DOSWIN/TOOLS.ZIP"), std::string::npos);
  EXPECT_NE(board.Log().find("FREQ gone.zip NOT FOUND"), std::string::npos);
  std::vector<MarkedFile> left = MarkedFiles(w.dos, "TARNHALL");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].requested);
  EXPECT_EQ(left[0].missed, 1);

  w.dos.DeleteIfPresent("TARNHALL.QWK");
  dialed = w.Dial();
  EXPECT_TRUE(dialed.out.ends_with("; gone.zip not on the board, mark dropped\n")) << dialed.out;
  EXPECT_EQ(board.Count("FREQ"), 2);  // asked for once
  EXPECT_FALSE(w.dir.Exists("TARNHALL.GET"));
}

}  // namespace
}  // namespace twk
