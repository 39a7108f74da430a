// SPDX-License-Identifier: MIT
// What the import keeps of a packet beyond its records, through its entry point: every member it
// takes nothing from, in the board's folder byte for byte; what each message is; what the board
// says of itself.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "formats/board_info.h"
#include "formats/message_details.h"
#include "import/import.h"
#include "import/kept_members.h"
#include "platform/headless/scratch_dir.h"
#include "tests/support/import_run.h"
#include "tests/support/packet_fixtures.h"

namespace twk {
namespace {

using test::Fixture;
using test::ImportAll;
using test::ScratchDir;

TEST(PacketMembersTest, EveryMemberIsKeptByteForByteUnderASafeName) {
  ScratchDir dir;
  Dos dos(dir.path());
  dir.Write("MEMBERS.QWK", Fixture("MEMBERS.QWK"));
  RecordedProgress progress = ImportAll(dos);
  EXPECT_TRUE(progress.notes.empty());
  EXPECT_FALSE(dir.Exists("MEMBERS.QWK"));
  const std::vector<std::pair<std::string, std::string>> kept = {
      {"000.NDX", std::string(5, '\0')},
      {"BLT-0.1", "Bulletin one: the node is back.\r\n"},
      {"DOOR.ID",
       "DOOR = Test Door\r\nCONTROLNAME = TESTDOOR\r\nCONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\n"},
      {"HELLO", "\x1b[1;33mWelcome\x1b[0m to the board\r\n"},
      {"NEWS", "News of the week\r\n"},
      {"TOREADER.EXT", "ALIAS Lamplighter\r\nAREA 0 aXP\r\nAREA 1 pOR\r\n"},
      {"VOTING.DAT", "[poll]\r\nQuestion: yes?\r\n"},
      {"bad_name_.txt", "odd name"},
      {"hidden", "dot"},
      {"readme.txt", "A requested file, with a path\r\n"},
  };
  for (const auto& [name, bytes] : kept) {
    EXPECT_EQ(test::ReadFile(dir.PathOf("TESTBRD.FIL/" + name)), bytes) << name;
  }
  std::string photo;
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 256; ++c) {
      photo += static_cast<char>(c);
    }
  }
  EXPECT_EQ(test::ReadFile(dir.PathOf("TESTBRD.FIL/photo.jpg")), photo);
  EXPECT_EQ(ListFolder(dir.PathOf("TESTBRD.FIL")).size(), kept.size() + 2);  // and TOOLS.ZIP
  // What the board says of itself.
  std::optional<BoardInfo> board = ReadBoardInfo(dos, "TESTBRD");
  ASSERT_TRUE(board.has_value());
  EXPECT_TRUE(board->qwke);
  EXPECT_EQ(board->control_name, "TESTDOOR");
  EXPECT_EQ(board->conferences,
            (std::vector<BoardConference>{{0, "Main Board"}, {1, "Local Talk"}}));
  EXPECT_TRUE(board->ReadOnly(1));
  EXPECT_FALSE(board->InScan(7));
}

// A second packet with members of the same names (in another case too) keeps both, the first
// under its name; a name the folder holds is never written over.
TEST(PacketMembersTest, TheSameNameInASecondPacketKeepsBoth) {
  ScratchDir dir;
  Dos dos(dir.path());
  dir.Write("MEMBERS.QWK", Fixture("MEMBERS.QWK"));
  dir.Write("MEMBERS2.QWK", Fixture("MEMBERS2.QWK"));
  ImportAll(dos);
  EXPECT_EQ(test::ReadFile(dir.PathOf("TESTBRD.FIL/BLT-0.1")),
            "Bulletin one: the node is back.\r\n");
  EXPECT_EQ(test::ReadFile(dir.PathOf("TESTBRD.FIL/BLT-0~2.1")), "Bulletin one, a week later.\r\n");
  EXPECT_EQ(test::ReadFile(dir.PathOf("TESTBRD.FIL/HELLO")),
            "\x1b[1;33mWelcome\x1b[0m to the board\r\n");
  EXPECT_EQ(test::ReadFile(dir.PathOf("TESTBRD.FIL/hello~2")), "Hello again\r\n");
  // The board file is the last packet's: no TOREADER.EXT, no DOOR.ID.
  std::optional<BoardInfo> board = ReadBoardInfo(dos, "TESTBRD");
  ASSERT_TRUE(board.has_value());
  EXPECT_FALSE(board->qwke);
  EXPECT_EQ(board->control_name, "");
}

TEST(PacketMembersTest, NamesMadeSafe) {
  const std::pair<const char*, const char*> cases[] = {
      {"BLT-0.1", "BLT-0.1"},
      {"files/readme.txt", "readme.txt"},
      {"a\\b\\c.txt", "c.txt"},
      {"..hidden", "hidden"},
      {"bad:name?.txt", "bad_name_.txt"},
      {"tab\there", "tab_here"},
      {"caf\x82.txt", "caf\x82.txt"},
      {"dir/", "MEMBER"},
      {"...", "MEMBER"},
      {"with blank.txt", "with_blank.txt"},
  };
  for (const auto& [stored, safe] : cases) {
    EXPECT_EQ(SafeMemberName(stored), safe) << stored;
  }
  const std::set<std::string> taken = {"HELLO", "HELLO~2", "BLT-0.1", "README"};
  EXPECT_EQ(FreeName("hello", taken), "hello~3");
  EXPECT_EQ(FreeName("BLT-0.1", taken), "BLT-0~2.1");
  EXPECT_EQ(FreeName("readme", taken), "readme~2");
  EXPECT_EQ(FreeName("NEWS", taken), "NEWS");
}

// A folder that cannot take the members: the packet stays where it is, nothing of it stored,
// with a note.
TEST(PacketMembersTest, APacketWhoseMembersCannotBeKeptStays) {
  ScratchDir dir;
  Dos dos(dir.path());
  const std::string packet = Fixture("MEMBERS.QWK");
  dir.Write("MEMBERS.QWK", packet);
  dir.Write("TESTBRD.FIL", "a file where the folder would be");
  RecordedProgress progress = ImportAll(dos);
  EXPECT_EQ(dir.Read("MEMBERS.QWK"), packet);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"MEMBERS.QWK", "TESTBRD.FIL"}));
  ASSERT_EQ(progress.notes.size(), 1u);
  EXPECT_EQ(progress.notes[0],
            "MEMBERS.QWK: TESTBRD.FIL: Path not found, its members cannot be kept, packet left "
            "in place");
}

// Every field of what each message is, read back from the board's files.
TEST(PacketMembersTest, EachMessageIsKeptWithEveryDetail) {
  ScratchDir dir;
  Dos dos(dir.path());
  dir.Write("MEMBERS.QWK", Fixture("MEMBERS.QWK"));
  dir.Write("MEMBERS2.QWK", Fixture("MEMBERS2.QWK"));
  ImportAll(dos);
  MessageDetailsFile details(dos, "TESTBRD");
  MessageDetails first;
  first.status = '*';
  first.number = 101;
  first.conference = 0;
  first.message_id = "<1.0@test.example>";
  first.ftn_msgid = "21:1/100 0001";
  first.to = "DORIAN VALECOURT";
  first.from = "ADA QUILL";
  first.subject = "A whole subject that the header block cannot hold at all";
  MessageDetails second;
  second.status = '+';
  second.number = 102;
  second.conference = 1;
  second.answers = 101;
  second.message_id = "<2.0@test.example>";
  second.in_reply_to = "<1.0@test.example>";
  second.ftn_reply = "21:1/100 0001";
  second.to = "ADA QUILL";
  second.from = "DORIAN VALECOURT";
  second.subject = "Re: A whole subject";
  MessageDetails third;
  third.status = '-';
  third.number = 103;
  third.ftn_msgid = "21:1/100 0103";  // from the kludge lines, there being no section
  third.ftn_reply = "21:1/100 0101";
  third.to = "DORIAN VALECOURT";
  third.from = "ADA QUILL";
  third.subject = "Public";
  MessageDetails fourth;  // of the second packet, appended
  fourth.number = 104;
  fourth.to = "DORIAN VALECOURT";
  fourth.from = "ADA QUILL";
  fourth.subject = "A short note";
  EXPECT_EQ(details.Read(1), first);
  EXPECT_EQ(details.Read(2), second);
  EXPECT_EQ(details.Read(3), third);
  EXPECT_EQ(details.Read(4), fourth);
  EXPECT_FALSE(details.Read(5).has_value());
  EXPECT_TRUE(details.Read(1)->Private());
  EXPECT_TRUE(details.Read(2)->Private());
  EXPECT_FALSE(details.Read(3)->Private());
}

}  // namespace
}  // namespace twk
