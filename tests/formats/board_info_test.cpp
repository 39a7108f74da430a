// SPDX-License-Identifier: MIT
// What a packet board says of itself: read from its TOREADER.EXT and DOOR.ID, kept in its board
// file, and what the flags mean.

#include "formats/board_info.h"

#include <gtest/gtest.h>

#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

using test::ScratchDir;

BoardInfo Quarry() {
  BoardInfo info;
  info.conferences = {{0, "E-mail"}, {1, "General"}, {2001, "DOVE-Net: Retro"}};
  info.areas = {{0, "aXP"}, {1, "aO"}, {2001, "pXRQ"}};
  info.control_name = "SBBS";
  info.control_types = {"ADD", "DROP"};
  info.qwke = true;
  return info;
}

TEST(BoardInfoTest, TheFileHoldsEveryValueAndReadsBack) {
  ScratchDir dir;
  Dos dos(dir.path());
  WriteBoardInfo(dos, "QUARRY", Quarry());
  EXPECT_EQ(dir.Read("QUARRY.BRD"),
            "TARNWICK BOARD 1\r\nQWKE yes\r\nCONTROLNAME SBBS\r\nCONTROLTYPE ADD\r\n"
            "CONTROLTYPE DROP\r\nCONFERENCE 0 E-mail\r\nCONFERENCE 1 General\r\n"
            "CONFERENCE 2001 DOVE-Net: Retro\r\nAREA 0 aXP\r\nAREA 1 aO\r\nAREA 2001 pXRQ\r\n");
  EXPECT_EQ(ReadBoardInfo(dos, "QUARRY"), Quarry());
  BoardInfo plain;  // a board of no QWKE, no DOOR.ID and no conference list
  WriteBoardInfo(dos, "PLAIN", plain);
  EXPECT_EQ(dir.Read("PLAIN.BRD"), "TARNWICK BOARD 1\r\nQWKE no\r\n");
  EXPECT_EQ(ReadBoardInfo(dos, "PLAIN"), plain);
  // A system of captures has no board file; a file of another program is none of ours.
  EXPECT_FALSE(ReadBoardInfo(dos, "BRAMBLEW").has_value());
  dir.Write("OTHER.BRD", "something else\r\n");
  EXPECT_FALSE(ReadBoardInfo(dos, "OTHER").has_value());
}

TEST(BoardInfoTest, TheFlagsOfEachConference) {
  const BoardInfo info = Quarry();
  struct Case {
    int number;
    bool in_scan, read_only, private_allowed, email;
  };
  const Case cases[] = {
      {0, true, false, true, true},     // e-mail
      {1, true, false, false, false},   // public only
      {2001, true, true, true, false},  // personal scan, read-only
      {77, false, false, true, false},  // no AREA line: not in the scan, nothing forbids
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(info.InScan(c.number), c.in_scan);
    EXPECT_EQ(info.ReadOnly(c.number), c.read_only);
    EXPECT_EQ(info.PrivateAllowed(c.number), c.private_allowed);
    EXPECT_EQ(info.IsEmail(c.number), c.email);
  }
  EXPECT_EQ(info.NameOf(2001), "DOVE-Net: Retro");
  EXPECT_EQ(info.NameOf(5), "");
  EXPECT_TRUE(info.TakesChanges());
  BoardInfo door;  // no QWKE: changes by messages to the control name only
  door.control_name = "MYSTICQWK";
  EXPECT_FALSE(door.TakesChanges());
  door.control_types = {"add"};
  EXPECT_TRUE(door.TakesChanges());
  door.control_name.clear();
  EXPECT_FALSE(door.TakesChanges());
  BoardInfo local;
  local.conferences = {{0, "Main Board"}};
  EXPECT_FALSE(local.IsEmail(0));
}

TEST(BoardInfoTest, ToReaderAndDoorIdAsBoardsWriteThem) {
  ScratchDir dir;
  Dos dos(dir.path());
  dir.Write("TOREADER.EXT",
            "ALIAS Lamplighter\r\nAREA 0 aXP\r\narea 1 aO\nAREA 2001   pXRQ  \r\nAREA x a\r\n"
            "AREAS 5 a\r\nAREA 70000 a\r\nAREA 3\r\n");
  TextIn to_reader = dos.OpenInput("TOREADER.EXT");
  EXPECT_EQ(ReadToReader(to_reader),
            (std::vector<BoardArea>{{0, "aXP"}, {1, "aO"}, {2001, "pXRQ"}, {3, ""}}));
  dir.Write("DOOR.ID",
            "DOOR = Quarrystone Relay QWK\r\nVERSION = 3.20\r\nCONTROLNAME = SBBS\r\n"
            "CONTROLTYPE = ADD\r\ncontroltype=DROP\r\nCONTROLTYPE = \r\nMIXEDCASE = YES\r\n");
  TextIn door_id = dos.OpenInput("DOOR.ID");
  BoardInfo info;
  ReadDoorId(door_id, info);
  EXPECT_EQ(info.control_name, "SBBS");
  EXPECT_EQ(info.control_types, (std::vector<std::string>{"ADD", "DROP"}));
}

}  // namespace
}  // namespace twk
