// SPDX-License-Identifier: MIT
// The caller tells the board from the reader: keys in the Viewer's conference window and file
// listings, twkdial's next call of the stateful stand-in board, and what the board does, each
// checked on the next packet it builds and, imported, on the Viewer's screen.

#include <gtest/gtest.h>

#include <filesystem>

#include "dial/dialer.h"
#include "formats/file_marks.h"
#include "formats/reply_store.h"
#include "platform/headless/headless_backend.h"
#include "scan/viewer.h"
#include "tests/dial/board_checks.h"
#include "tests/dial/board_json.h"
#include "tests/dial/dial_world.h"
#include "tests/dial/stand_in_board.h"
#include "tests/dial/viewed.h"
#include "tests/support/screen_text.h"

namespace twk {
namespace {

using test::LastLogged;
using test::MemberOf;
using test::StandInBoard;
using test::Viewed;
using test::World;

// The conference window's line of the conference, as the screen shows it.
std::string WindowLine(const std::string& screen, const std::string& name) {
  std::size_t at = screen.find(name);
  if (at == std::string::npos) {
    return {};
  }
  std::size_t start = screen.rfind('\n', at) + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

// "■ General" or "- Retro": the mark and the name as the window shows them.
bool Shows(const std::string& screen, const std::string& mark, const std::string& name) {
  return WindowLine(screen, name).find(mark + " " + name) != std::string::npos;
}

const std::string kOpenWindow = "<Enter>6<Enter>C";
const std::string kGeneral = "<Down>";  // the bar from "All conferences"
const std::string kRetro = "<Down><Down>";
// After those with messages, the board's others in the order of their numbers: E-mail, Trains.
const std::string kTrains = "<Down><Down><Down><Down>";

TEST(BoardJourney, ConferenceChangesFromTheWindowReachTheBoardsNextPacket) {
  struct Case {
    const char* what;
    test::BoardOptions board;
    std::vector<std::string> server;  // more options of the board
    std::string keys;                 // in the conference window
    std::string built;                // the board's next packet
    std::size_t waiting_after;        // changes waiting after the call
    std::string retro_mark;           // in the window once the next packet is imported
    std::string general_mark;
  };
  const Case cases[] = {
      {"a caller with QWKE: drop, add with the last 5",
       {},
       {},
       kRetro + "-<Up>*5<Enter>",
       "BUILT 1:6",
       0,
       " ",
       "\u25A0"},
      {"a caller without QWKE: the same by control messages",
       {.qwke = false},
       {},
       kRetro + "-<Up>*5<Enter>",
       "BUILT 1:6",
       0,
       "",
       ""},
      {"a drop undone", {}, {}, kRetro + "-U", "BUILT 1:1 2:1", 0, "\u25A0", "\u25A0"},
      // Trains has had two new messages since the caller's pointer.
      {"an add", {}, {}, kTrains + "+", "BUILT 1:1 2:1 3:2", 0, "\u25A0", "\u25A0"},
      {"a REP refused: the change stays",
       {},
       {"--refuse-upload", "553"},
       kRetro + "-",
       "BUILT 1:1 2:1",
       1,
       "-",
       "\u25A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    std::unique_ptr<StandInBoard> called = test::Tarnhall(w, c.board, c.server);
    StandInBoard& board = *called;
    ASSERT_EQ(w.Dial().status, 0);
    Viewed(w, kOpenWindow + c.keys);
    w.Dial();
    EXPECT_EQ(LastLogged(board, "BUILT"), c.built);
    EXPECT_EQ(WaitingChanges(w.dos, "TARNHALL").size(), c.waiting_after);
    if (c.board.qwke) {
      std::string to_reader = MemberOf(w.dir.PathOf("TARNHALL.QWK"), "TOREADER.EXT");
      bool retro_scanned = c.built.find("2:") != std::string::npos;
      EXPECT_NE(to_reader.find(retro_scanned ? "AREA 2 aX" : "AREA 2 X"), std::string::npos)
          << to_reader;
      // Imported, the window shows the scan the packet says, and what still waits.
      std::string screen = Viewed(w, kOpenWindow);
      EXPECT_TRUE(Shows(screen, c.retro_mark, "Retro")) << screen;
      EXPECT_TRUE(Shows(screen, c.general_mark, "General")) << screen;
      EXPECT_EQ(Shows(screen, "\u25A0", "Trains"), c.built.find("3:") != std::string::npos)
          << screen;
    }
  }
}

TEST(BoardJourney, ABoardThatTakesNoChangesSaysSoAndNothingWaits) {
  World w;
  std::unique_ptr<StandInBoard> board = test::Tarnhall(w, {.qwke = false, .control = "null"});
  ASSERT_EQ(w.Dial().status, 0);
  std::string screen = Viewed(w, kOpenWindow + kRetro + "-");
  EXPECT_NE(screen.find("This board takes no changes from the reader"), std::string::npos)
      << screen;
  EXPECT_NE(WindowLine(screen, "Retro").find("\u2551 Retro"), std::string::npos) << screen;
  EXPECT_FALSE(w.dir.Exists("TARNHALL.OUT"));
}

// D in the listing of new files of the packet, twkdial's call: the file marked in its area comes
// into downloads/, and the Viewer's line of the next import says nothing waits any more.
TEST(BoardJourney, AFileMarkedInTheListingComesWithTheNextCall) {
  World w;
  std::unique_ptr<StandInBoard> board = test::Tarnhall(w);
  ASSERT_EQ(w.Dial().status, 0);
  // The listing in name order: TOOLS.ZIP, termcfg.zip, unpack.bas (the first area's).
  std::string screen = Viewed(w, "<Enter>2<Enter>/unpack<Enter>D");
  EXPECT_NE(screen.find("unpack.bas marked for twkdial; 1 file marked"), std::string::npos)
      << screen;
  std::vector<MarkedFile> marks = MarkedFiles(w.dos, "TARNHALL");
  ASSERT_EQ(marks.size(), 1u);
  test::Dialed dialed = w.Dial();
  EXPECT_NE(dialed.out.find("1 file fetched, "), std::string::npos) << dialed.out;
  EXPECT_EQ(std::filesystem::file_size(w.dir.PathOf("downloads/unpack.bas")),
            marks[0].library == "MAIN" ? 13107u : 2000u);
  EXPECT_FALSE(w.dir.Exists("TARNHALL.GET"));
}

}  // namespace
}  // namespace twk

namespace twk {
namespace {

// A board of HTTP alone: a file marked in its listing is asked for by request, comes in the next
// packet, and its import keeps it in the board's folder.
TEST(BoardJourney, ARequestedFileLandsInTheBoardsFolder) {
  World w;
  StandInBoard board({"http", "--name", "TARNHALL.qwk"}, {}, test::TarnhallJson());
  test::WriteConfiguration(w.dos, {test::Board("http://" + board.Address(), "Tarnhall")});
  ASSERT_EQ(w.Dial().status, 0);
  std::string screen = Viewed(w, "<Enter>2<Enter>/TOOLS<Enter>D");
  ASSERT_NE(screen.find("TOOLS.ZIP marked for twkdial"), std::string::npos) << screen;
  test::Dialed dialed = w.Dial();
  EXPECT_NE(dialed.out.find("1 file request sent"), std::string::npos) << dialed.out;
  EXPECT_NE(dialed.out.find("1 file came in the packet: TOOLS.ZIP"), std::string::npos)
      << dialed.out;
  Viewed(w, "");
  EXPECT_EQ(std::filesystem::file_size(w.dir.PathOf("TARNHALL.FIL/TOOLS.ZIP")), 5000u);
  EXPECT_FALSE(w.dir.Exists("TARNHALL.GET"));
}

}  // namespace
}  // namespace twk
