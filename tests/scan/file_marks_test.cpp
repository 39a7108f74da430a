// SPDX-License-Identifier: MIT
// The files of a packet board marked for twkdial in the file listings: D marks or unmarks the
// file under the bar (or the top line), a sign before its name shows it, Q lists the marked
// files with their areas, where Enter unmarks one. A system of captures has none of it.

#include "formats/file_marks.h"

#include <gtest/gtest.h>

#include "formats/file_details.h"
#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::FixtureSystem;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

const std::string kSign = "\u221A";  // CP437 251 as the screen's text gives it

// A board of twenty files, TOOL0001.ZIP to TOOL0020.ZIP, in two areas; the fourth with a whole
// name longer than its record's.
void WriteBoard(TestPc& t, const std::string& caller = "Dorian") {
  test::WriteUser(t);
  FixtureSystem s = test::PacketBoard();
  s.caller = caller;
  s.last_connect = "01-01-89";
  for (int n = 1; n <= 20; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "TOOL%04dZIP", n);
    s.files.push_back({name, std::to_string(n * 1000), "890115", "Tool " + std::to_string(n)});
  }
  test::WriteSystem(t.pc.dos, s);
  FileDetailsWriter writer(t.pc.dos, s.key());
  int utilities = writer.AddArea(*AreaOfHeading("(1) MAIN (1) Utilities"));
  int windows = writer.AddArea(*AreaOfHeading("(1) MAIN (2) Dos/Windows"));
  for (int n = 1; n <= 20; ++n) {
    char field[16];
    char name[24];
    std::snprintf(field, sizeof field, "TOOL%04dZIP", n);
    std::snprintf(name, sizeof name, n == 4 ? "TOOL%04d-long.zip" : "TOOL%04d.ZIP", n);
    writer.Add(field, name, n % 2 == 0 ? windows : utilities);
  }
  writer.Finish();
  writer.Commit();
}

std::vector<MarkedFile> Marks(TestPc& t) {
  return MarkedFiles(t.pc.dos, "FERNHOLM");
}

TEST(FileMarksTest, DMarksTheFileUnderTheBarWithItsAreaAndWholeName) {
  struct Case {
    const char* what;
    std::string keys;  // in option 2, all files
    std::vector<std::string> marked;
    std::string status;
  };
  const Case cases[] = {
      {"the top line", "D", {"TOOL0001.ZIP"}, "TOOL0001.ZIP marked for twkdial; 1 file marked"},
      {"a line down, its whole name",
       "<Down><Down><Down>D",
       {"TOOL0004-long.zip"},
       "TOOL0004-long.zip marked for twkdial; 1 file marked"},
      {"the line a search found",
       "/TOOL0003<Enter>D",
       {"TOOL0003.ZIP"},
       "TOOL0003.ZIP marked for twkdial; 1 file marked"},
      {"marked and unmarked", "DD", {}, "TOOL0001.ZIP unmarked; 0 files marked"},
      {"two",
       "D<Down>D",
       {"TOOL0001.ZIP", "TOOL0002.ZIP"},
       "TOOL0002.ZIP marked for twkdial; 2 files marked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPc t;
    WriteBoard(t);
    RunUntilScriptEnds(t, "<Enter>2<Enter>" + c.keys);
    std::vector<std::string> names;
    for (const MarkedFile& mark : Marks(t)) {
      names.push_back(mark.name);
    }
    EXPECT_EQ(names, c.marked);
    EXPECT_EQ(TextAt(t.pc.video, 25, 2, static_cast<int>(c.status.size())), c.status);
  }
  TestPc t;
  WriteBoard(t);
  RunUntilScriptEnds(t, "<Enter>2<Enter><Down>D");
  EXPECT_EQ(Marks(t), (std::vector<MarkedFile>{{"(1) MAIN (2) Dos/Windows", "MAIN", "Dos/Windows",
                                                "TOOL0002.ZIP", "2000"}}));
}

// The sign stands before the name of each marked file in view, and moves with its line.
TEST(FileMarksTest, TheSignFollowsTheFileAsTheWindowMoves) {
  TestPc t;
  WriteBoard(t);
  RunUntilScriptEnds(t, "<Enter>2<Enter><Down><Down>D<Up>");
  EXPECT_EQ(TextAt(t.pc.video, 11, 2, 14), " TOOL0002.ZIP ");
  EXPECT_EQ(TextAt(t.pc.video, 12, 2, 14), kSign + "TOOL0003.ZIP ");
  TestPc paged;
  WriteBoard(paged);
  RunUntilScriptEnds(paged, "<Enter>2<Enter>D<PgDn>");
  for (int row = 11; row <= 23; ++row) {
    EXPECT_EQ(TextAt(paged.pc.video, row, 2, 1), " ") << row;
  }
}

TEST(FileMarksTest, QListsTheMarkedFilesAndEnterUnmarks) {
  TestPc t;
  WriteBoard(t);
  RunUntilScriptEnds(t, "<Enter>2<Enter>D<Down><Down><Down>DQ");
  EXPECT_NE(TextAt(t.pc.video, 7, 1, 80).find("[ Files marked on FERNHOLM ]"), std::string::npos);
  EXPECT_EQ(TextAt(t.pc.video, 8, 49, 28), "[      2 ] Marked Files     ");
  EXPECT_EQ(TextAt(t.pc.video, 11, 3, 76),
            "TOOL0001.ZIP              (1) MAIN (1) Utilities                   1000     ");
  EXPECT_EQ(TextAt(t.pc.video, 12, 3, 76),
            "TOOL0004-long.zip         (1) MAIN (2) Dos/Windows                 4000     ");

  TestPc unmarking;
  WriteBoard(unmarking);
  RunUntilScriptEnds(unmarking, "<Enter>2<Enter>D<Down>DQ<Enter>");
  EXPECT_EQ(Marks(unmarking).size(), 1u);
  EXPECT_EQ(Marks(unmarking)[0].name, "TOOL0002.ZIP");
  EXPECT_EQ(TextAt(unmarking.pc.video, 25, 2, 21), "TOOL0001.ZIP unmarked");
  // The last one unmarked, and Esc: back in the listing, the sign gone.
  TestPc back;
  WriteBoard(back);
  RunUntilScriptEnds(back, "<Enter>2<Enter>DQ<Enter>");
  EXPECT_TRUE(Marks(back).empty());
  EXPECT_EQ(TextAt(back.pc.video, 11, 2, 14), " TOOL0001.ZIP ");
}

// Until a file is marked, a packet board's listing is the listing of captures, cell for cell.
TEST(FileMarksTest, NoMarkNoChangeOfTheListing) {
  TestPc captures;
  WriteBoard(captures, "");
  RunUntilScriptEnds(captures, "<Enter>2<Enter><Down>");
  TestPc board;
  WriteBoard(board);
  RunUntilScriptEnds(board, "<Enter>2<Enter><Down>");
  for (std::size_t at = 0; at < 80 * 25 * 2; ++at) {
    ASSERT_EQ(board.pc.video.Peek(at), captures.pc.video.Peek(at))
        << "row " << at / 160 + 1 << ", column " << at % 160 / 2 + 1;
  }
}

// A system of captures: D and Q do nothing, the screen stays as it was.
TEST(FileMarksTest, ASystemOfCapturesHasNoMarks) {
  TestPc plain;
  WriteBoard(plain, "");
  RunUntilScriptEnds(plain, "<Enter>2<Enter>");
  TestPc t;
  WriteBoard(t, "");
  RunUntilScriptEnds(t, "<Enter>2<Enter>DQ");
  EXPECT_EQ(test::ScreenText(t.pc.video, 1, 25), test::ScreenText(plain.pc.video, 1, 25));
  EXPECT_FALSE(t.dir.Exists("FERNHOLM.GET"));
}

}  // namespace
}  // namespace twk
