// SPDX-License-Identifier: MIT
// The new-files and all-files listings, opened from the menu of a one-system list.

#include <gtest/gtest.h>

#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::Attr;
using test::FixtureSystem;
using test::NumberedFiles;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

const std::uint8_t kText = Attr(13, 0);
const std::uint8_t kFrame = Attr(11, 0);
const std::uint8_t kMark = 0x60;  // black on brown

// Right-aligns the number in six columns, so 14 gives four spaces before it. A count of more than
// six digits would wrap the unsigned subtraction, so keep the counts below a million.
std::string Counter(int count) {
  std::string number = std::to_string(count);
  return "[ " + std::string(6 - number.size(), ' ') + number + " ] Available Files";
}

// Has to agree with the names NumberedFiles gives, as they appear once the listing has put in the
// dot: 14 becomes FILE0014.ZIP.
std::string FileName(int n) {
  char name[24];
  std::snprintf(name, sizeof name, "FILE%04d.ZIP", n);
  return name;
}

// The first Enter opens the menu of the only system; the digit and the second Enter choose the
// listing. The run ends when the keys are used up, so the screen checked afterwards is the one the
// last key left.
void OpenListing(TestPc& t, const FixtureSystem& s, int option, std::string_view keys) {
  test::WriteUser(t);
  test::WriteSystem(t.pc.dos, s);
  RunUntilScriptEnds(t, "<Enter>" + std::to_string(option) + "<Enter>" + std::string(keys));
}

TEST(FileListingTest, AllFilesShowsTheColumnsAsTheyStand) {
  FixtureSystem s;
  s.name = "ALPHA";
  // Names are stored as eight plus three characters without a dot and dates as year, month, day.
  // The listing puts in the dot but keeps the padding blanks, and turns 890115 into 01-15-89.
  s.files = {
      {"ABCDE   ZI ", "  12345", "890115", "A five-letter name and a two-letter extension"},
      {"LONGNAMEEXE", "1234567", "881231", "A description of exactly forty-seven characters"}};
  TestPc t;
  OpenListing(t, s, 2, "");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 7, 1, "╔[ Files for ALPHA ]═", kFrame);
  EXPECT_RUN(v, 24, 1, "╚", kFrame);
  EXPECT_RUN(v, 24, 80, "╝", kFrame);
  EXPECT_RUN(v, 8, 49, Counter(2), kText);
  EXPECT_RUN(v, 9, 3, "Filename", kText);
  EXPECT_RUN(v, 9, 16, "Description", kText);
  EXPECT_RUN(v, 9, 63, "Size", kText);
  EXPECT_RUN(v, 9, 73, "Date", kText);
  EXPECT_EQ(TextAt(v, 10, 2, 78), std::string(78, ' '));
  EXPECT_RUN(v, 11, 3, "ABCDE   .ZI ", kText);
  EXPECT_RUN(v, 11, 16, "A five-letter name and a two-letter extension", kText);
  EXPECT_RUN(v, 11, 62, "  12345", kText);
  EXPECT_RUN(v, 11, 71, "01-15-89", kText);
  // The size takes the place of the description's 47th character.
  EXPECT_RUN(v, 12, 3, "LONGNAME.EXE", kText);
  // The description starts in column 16, so its 47 characters would reach column 62, which is
  // where the seven-character size begins.
  EXPECT_RUN(v, 12, 16, "A description of exactly forty-seven character1234567", kText);
  EXPECT_RUN(v, 12, 71, "12-31-88", kText);
  EXPECT_EQ(TextAt(v, 13, 2, 78), std::string(78, ' '));
  EXPECT_RUN(v, 11, 80, "║", kFrame);
  EXPECT_RUN(v, 23, 80, "║", kFrame);
}

// Rows 11 to 23 show 13 files, so the top line can go no further than the count less 12. With 14
// files that is file 2, and a second Down changes nothing; with 40 files three Downs put file 4 on
// top and file 16 on row 23.
TEST(FileListingTest, TheWindowScrollsAtThe13And14LineBoundaries) {
  struct Case {
    int count;
    const char* keys;
    int row11;  // file on row 11
    int row23;  // file on row 23, 0 for a blank row
    // A mark replaces the frame at the right edge only while files lie beyond that end of the
    // window, so 12 or 13 files show neither.
    bool up_mark, down_mark;
  };
  const Case cases[] = {
      {12, "<Down><Up>", 1, 0, false, false},
      {13, "<Down><Down><Up>", 1, 13, false, false},
      {14, "", 1, 13, false, true},
      {14, "<Down>", 2, 14, true, false},
      {14, "<Down><Down>", 2, 14, true, false},
      {14, "<Down><Up>", 1, 13, false, true},
      {14, "<Up><F1>x<Down>", 2, 14, true, false},
      {40, "<Down><Down><Down>", 4, 16, true, true},
  };
  // Both listings have to scroll alike. This relies on the fixture's default connect date letting
  // every numbered file count as new, or option 1 would show fewer.
  for (int option : {1, 2}) {
    for (const Case& c : cases) {
      FixtureSystem s;
      s.files = NumberedFiles(c.count);
      TestPc t;
      OpenListing(t, s, option, c.keys);
      const Video& v = t.pc.video;
      std::string what = "option " + std::to_string(option) + ", " + std::to_string(c.count) +
                         " files, keys " + c.keys;
      EXPECT_RUN(v, 8, 49, Counter(c.count), kText) << what;
      EXPECT_RUN(v, 11, 3, FileName(c.row11), kText) << what;
      EXPECT_RUN(v, 11, 16, "File " + std::to_string(c.row11), kText) << what;
      if (c.row23 == 0) {
        EXPECT_EQ(TextAt(v, 23, 2, 78), std::string(78, ' ')) << what;
      } else {
        EXPECT_RUN(v, 23, 3, FileName(c.row23), kText) << what;
        // The row above is checked too, so that a scroll that redraws only the edge rows does not
        // pass.
        EXPECT_RUN(v, 22, 3, FileName(c.row23 - 1), kText) << what;
      }
      EXPECT_RUN(v, 11, 80, c.up_mark ? "↑" : "║", c.up_mark ? kMark : kFrame) << what;
      EXPECT_RUN(v, 23, 80, c.down_mark ? "↓" : "║", c.down_mark ? kMark : kFrame) << what;
      EXPECT_RUN(v, 11, 1, "║", kFrame) << what;  // the frame does not scroll
      EXPECT_EQ(TextAt(v, 11, 79, 1), " ") << what;
    }
  }
}

// The connect date is month-day-year and the index date year-month-day, so the parts are reordered
// before comparing: 01-15-89 becomes 890115. A equals it and counts as new, B is one day short,
// and D's 001231 sorts below it although it may mean a later century.
TEST(FileListingTest, NewFilesAreThoseDatedOnOrAfterTheLastConnectDate) {
  struct Case {
    const char* last_connect;
    const char* listed;  // the names' first letters, in index order
  };
  // Index order: A 890115 (the same day), B 890114, C 900101, D 001231, E 891231.
  const Case cases[] = {
      {"01-15-89", "ACE"},   {"", "ABCDE"},  // an empty date lets every file count as new
      {"12-31-99", ""},                      // two-digit years compare as text: 00 is before 99
      {"01-01-00", "ABCDE"}, {"01x15x89", "ACE"},  // the separators are not looked at
  };
  for (const Case& c : cases) {
    FixtureSystem s;
    s.last_connect = c.last_connect;
    s.files = {{"A       TXT", "1", "890115", "a"},
               {"B       TXT", "2", "890114", "b"},
               {"C       TXT", "3", "900101", "c"},
               {"D       TXT", "4", "001231", "d"},
               {"E       TXT", "5", "891231", "e"}};
    TestPc t;
    OpenListing(t, s, 1, "");
    const Video& v = t.pc.video;
    std::string listed = c.listed;
    EXPECT_RUN(v, 7, 1, "╔[ New Files for ALPHANET BBS ]═", kFrame) << c.last_connect;
    EXPECT_RUN(v, 8, 49, Counter(static_cast<int>(listed.size())), kText) << c.last_connect;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EXPECT_RUN(v, 11 + static_cast<int>(i), 3, std::string(1, listed[i]) + "       .TXT", kText)
          << c.last_connect;
    }
    // The row after the last expected file has to be blank, which shows that no further file was
    // listed.
    EXPECT_EQ(TextAt(v, 11 + static_cast<int>(listed.size()), 3, 12), std::string(12, ' '))
        << c.last_connect;
  }
}

// The notice has two causes: no file index at all, for either listing, or an index in which no
// file is recent enough, for the new files only.
TEST(FileListingTest, NothingToShowGivesTheNoFilesNoticeAndAnyKeyReturns) {
  struct Case {
    int option;
    bool file_index;
    const char* last_connect;
  };
  const Case cases[] = {{1, false, "01-15-89"}, {2, false, "01-15-89"}, {1, true, "01-16-89"}};
  for (const Case& c : cases) {
    FixtureSystem s;
    s.file_index = c.file_index;
    s.last_connect = c.last_connect;
    if (c.file_index) {
      s.files = NumberedFiles(3);
    }
    TestPc t;
    OpenListing(t, s, c.option, "");
    const Video& v = t.pc.video;
    std::string what = "option " + std::to_string(c.option);
    EXPECT_RUN(v, 8, 49, Counter(0), kText) << what;
    EXPECT_EQ(test::ScreenText(v, 13, 16),
              "║                         ┌─────────────────────────┐                          ║\n"
              "║                         │    No Files Available   │                          ║\n"
              "║                         │ Hit any key to continue │                          ║\n"
              "║                         └─────────────────────────┘                          ║\n")
        << what;
    EXPECT_RUN(v, 13, 27, "┌", kFrame) << what;
    EXPECT_RUN(v, 14, 32, "No Files Available", kText) << what;
    EXPECT_RUN(v, 15, 29, "Hit any key to continue", kText) << what;
    // The listing never creates a missing file index.
    EXPECT_EQ(t.dir.Exists("ALPHANET.002"), c.file_index) << what;

    TestPc back;
    // The notice swallows the key. Had Down reached the menu as well, the bar would have left the
    // option just used, which stands on row 12 plus its number.
    OpenListing(back, s, c.option, "<Down>");
    std::string text(MenuOption(c.option));
    EXPECT_RUN(back.pc.video, 12 + c.option, 15, " " + text + std::string(33 - text.size(), ' '),
               Attr(0, 7))
        << what;
  }
}

// An index that exists but holds nothing differs from a missing one: the all-files listing shows
// its frame and a zero count without the notice, and Down or x does not close it.
TEST(FileListingTest, AnEmptyIndexOpensAnEmptyWindowInTheAllFilesListing) {
  FixtureSystem s;  // a file index with no record: line 5 reads 1
  TestPc t;
  OpenListing(t, s, 2, "<Down>x");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 8, 49, Counter(0), kText);
  std::string empty_rows;
  for (int row = 10; row <= 23; ++row) {
    empty_rows += "║" + std::string(78, ' ') + "║\n";
  }
  EXPECT_EQ(test::ScreenText(v, 10, 23), empty_rows);
  // A fresh run shows that Esc does leave the empty window, with the bar back on the option that
  // opened it.
  TestPc back;
  OpenListing(back, s, 2, "<Esc>");
  EXPECT_RUN(back.pc.video, 14, 15, " (2) List All Files", Attr(0, 7));
}

TEST(FileListingTest, AShortIndexShowsTheRecordsItHolds) {
  // Line 5 promises 20 records; the file index holds 14.
  TestPc t;
  test::WriteUser(t);
  FixtureSystem s;
  s.files = NumberedFiles(14);
  test::WriteSystem(t.pc.dos, s);
  SystemFile file = ReadSystemFile(t.pc.dos, "ALPHANET.001");
  file.Line(5) = NumericText(21);
  WriteSystemFile(t.pc.dos, "ALPHANET.001", file);
  RunUntilScriptEnds(t, "<Enter>2<Enter><Down><Down><Down>");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 8, 49, Counter(14), kText);
  EXPECT_RUN(v, 23, 3, FileName(14), kText);
  EXPECT_RUN(v, 23, 80, "║", kFrame);
  TestPc n;
  test::WriteUser(n);
  test::WriteSystem(n.pc.dos, s);
  // This has to follow WriteSystem, which writes a system file of its own that the altered one
  // must replace.
  WriteSystemFile(n.pc.dos, "ALPHANET.001", file);
  RunUntilScriptEnds(n, "<Enter>1<Enter><Down><Down>");
  EXPECT_RUN(n.pc.video, 8, 49, Counter(14), kText);
  EXPECT_RUN(n.pc.video, 23, 3, FileName(14), kText);
}

TEST(FileListingTest, TheFilesAreNamedByTheSystemFilesOwnName) {
  // Line 1 names a path; the files are still those of the system file's own key, whatever the
  // case of the names on disk.
  TestPc t;
  test::WriteUser(t);
  SystemFile file;
  file.lines = {"../OUTSIDE", "01-15-89", " 0 ", " 0 ", " 2 "};
  WriteSystemFile(t.pc.dos, "keya.001", file);
  RecordFile index = t.pc.dos.OpenRecords("keya.002", kFileRecordLength);
  index.Put(1, FileRecord{"INSIDE  TXT", "10", "890115", "found by the key"}.Encode());
  RunUntilScriptEnds(t, "<Enter>2<Enter>");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 7, 1, "╔[ Files for ../OUTSIDE ]", kFrame);
  EXPECT_RUN(v, 11, 3, "INSIDE  .TXT", kText);
  EXPECT_RUN(v, 11, 16, "found by the key", kText);
  // The complete directory is compared, so a file created under another name, or under the same
  // name in capitals, would fail the test.
  EXPECT_EQ(t.dir.Names(), (std::vector<std::string>{"keya.001", "keya.002", "twk.dt1"}));
}

}  // namespace
}  // namespace twk
