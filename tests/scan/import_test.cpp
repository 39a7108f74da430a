// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/literal_file_step.h"
#include "formats/system_db.h"
#include "platform/runtime_error.h"
#include "scan/viewer.h"
#include "tests/support/fatal_error.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_pc.h"

namespace twk {
namespace {

using test::Attr;
using test::TestPc;

// The blank line that closes a message's header in a capture; what follows it, up to the next
// Date: line, is the message's text.
const std::string kSeparator = std::string(79, ' ') + "\r\n";

// The 13 lines of a user capture: name, two unused lines, the new-message count, the account
// values and the two dates.
std::string UserLines(std::string_view name, std::string_view messages,
                      std::string_view last = "01-05-89", std::string_view latest = "12-25-88",
                      std::string_view last_on = "00:15") {
  std::string out;
  // The elements of a braced list in a range-for must share one type, so the literals are wrapped
  // to match the string_view parameters.
  for (std::string_view line :
       {name, std::string_view("unused 2"), std::string_view("unused 3"), messages,
        std::string_view("value 5"), std::string_view("42"), std::string_view("20"), last,
        std::string_view("3"), std::string_view("7"), latest, std::string_view("12:34"), last_on}) {
    out += std::string(line) + "\r\n";
  }
  return out;
}

// The system file the import writes for a user capture of UserLines.
std::string SystemLines(std::string_view name, int messages, int lines, int next_file,
                        std::string_view last = "01-05-89", std::string_view latest = "12-25-88",
                        std::string_view last_on = "00:15") {
  std::string out = std::string(name) + "\r\n" + std::string(last) + "\r\n";
  // The first two counters are totals of stored messages and text lines. The third is the next
  // free record number of the file index: 5 after four records, 1 for an index opened but still
  // empty, 0 when there has been no file capture to store.
  for (int n : {messages, lines, next_file}) {
    out += NumericText(n) + "\r\n";
  }
  return out + "value 5\r\n42\r\n20\r\n3\r\n7\r\n" + std::string(latest) + "\r\n12:34\r\n" +
         std::string(last_on) + "\r\n";
}

// A file capture line in the dialer's columns: name from 1, size 15-21, date 24-31, text from 34.
std::string FileLine(std::string name, std::string size, std::string date, std::string text) {
  // Resizing pads a short name and would cut one beyond 14 characters, which keeps the later
  // columns in place.
  name.resize(14, ' ');
  // Right-aligns the size, so 100 gets four leading blanks. The size may have at most 7
  // characters: with more, the unsigned subtraction wraps to a huge count and insert throws.
  size.insert(0, 7 - size.size(), ' ');
  return name + size + "  " + date + "  " + text + "\r\n";
}

// Joins the encoded records in the order given, without sorting, so an expected index must be
// listed in the order the import should leave.
std::string Files(std::initializer_list<FileRecord> records) {
  std::string out;
  for (const FileRecord& r : records) {
    out += r.Encode();
  }
  return out;
}

// The number in a text record is the record number of the message's next line, counted from 1
// through the whole file, and 0 ends the chain.
std::string Texts(std::initializer_list<TextRecord> records) {
  std::string out;
  for (const TextRecord& r : records) {
    out += r.Encode();
  }
  return out;
}

// Start-up's part and the import: the import screen drawn, the search standing on the first user
// capture, every waiting set of captures imported. `on_screen` runs once the screen is drawn.
void ImportAll(Pc& pc, const std::function<void()>& on_screen = nullptr) {
  // The search state lives in the viewer, so one viewer has to serve both FindFirst and
  // ImportCaptures.
  Viewer viewer(pc);
  DrawImportScreen(viewer);
  // This is the one moment when a test can put something on the drawn screen before the import
  // writes over it.
  if (on_screen) {
    on_screen();
  }
  // A failed ASSERT returns from this helper alone: the caller goes on with nothing imported and
  // its own checks fail as well. It also obliges the helper to return void.
  ASSERT_EQ(FindFirst(pc, viewer.find, "*.usr", 0), 0);
  ImportCaptures(viewer);
}

// Gives each test a PC with its own directory and screen. Tests that loop over cases build a
// separate TestPc per case, since files and status lines of one case would otherwise show up in
// the next.
struct ImportTest : ::testing::Test {
  // In the banner's colour, as start-up leaves it.
  void Import() {
    t.pc.console.Color(12, 0);
    ImportAll(t.pc);
  }
  // The status window's rows 12-20, columns 44-69, trailing blanks removed.
  std::vector<std::string> Status() const {
    std::vector<std::string> rows;
    for (int row = 12; row <= 20; ++row) {
      std::string text = test::TextAt(t.pc.video, row, 44, 26);
      // In a blank row find_last_not_of answers npos, and npos + 1 wraps to 0, so the whole text
      // is erased and the row becomes an empty string.
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
    return rows;
  }

  TestPc t;
};

// One run covers three starting points: a system with nothing to store, a new database and an
// existing one. The screen checks at the end can see just the system imported last, CHARLIE.
TEST_F(ImportTest, ThreeSystemsBecomeTheirDatabases) {
  // ALPHA: no messages announced, no file capture; its message capture stays.
  t.dir.Write("ALPHA.USR", UserLines("ALPHA", "None"));
  t.dir.Write("ALPHA.MSG", "Date: 01-01-89\r\n");
  // bravo: a first import, its captures named in lower case.
  t.dir.Write("bravo.usr", UserLines("BRAVO BBS", "2", "02-03-89", "01-15-89"));
  // Holds one line of each kind: a heading without a dot, ordinary files out of order, a
  // continuation, an empty line and a repeated name. Four of them become records.
  t.dir.Write("bravo.fls", "Files in area 1\r\n" + FileLine("ZETA.ZIP", "100", "01-02-89", "Last") +
                               FileLine("ABC.TXT", "5", "02-03-89", "Short name first") +
                               std::string(20, ' ') + "continued\r\n" + "\r\n" +
                               FileLine("ABCDEF.TXT", "6", "02-03-89", "Longer") +
                               FileLine("ZETA.ZIP", "999", "09-09-99", "Repeated: skipped"));
  // The first header pads its fields to the full column widths; the second leaves them short,
  // which shows that the import cuts fields by position. The last message has no text after its
  // separator.
  t.dir.Write("bravo.msg",
              "BRAVO banner\r\n"
              "Date: 01-05-89 (10:00)  Number: 000101\r\n"
              "To: " +
                  Fixed("JOHN DOE", 20) +
                  "Refer#: NONE\r\n"
                  "From: " +
                  Fixed("SYSOP", 20) +
                  "Read: NO\r\n"
                  "Subj: " +
                  Fixed("Welcome", 23) + "Status: PUBLIC\r\n" + kSeparator +
                  "Hello John.\r\n\xb0\x01 kept\r\n" +
                  "Date: 01-06-89 (11:00)  Number: 000102\r\n"
                  "To: SYSOP\r\nFrom: JOHN DOE\r\nSubj: Thanks\r\n" +
                  kSeparator);
  // charlie: a second import onto a database whose files are named in lower case.
  const std::string old_beta = Fixed("BETA    DAT     10890101old beta", 71) + std::string(57, 'z');
  // The old records are 128 bytes, 71 of fields and 57 of filler. The filler letters reveal
  // whether the merge copies stored records byte for byte or decodes and encodes them again.
  const std::string old_middle =
      Fixed("MIDDLE  EXE     20890202old middle", 71) + std::string(57, 'y');
  // The counters must agree with the files written below: one message, two text lines, and 3 as
  // the record after the two files. New records are numbered from them.
  t.dir.Write("charlie.001", SystemLines(" CHARLIE, THE BBS ", 1, 2, 3, "12-01-88"));
  t.dir.Write("charlie.002", old_beta + old_middle);
  const MessageRecord old_message{"000007", 1, "11-30-88", "Old", "JOHN DOE", "SYSOP"};
  t.dir.Write("charlie.003", old_message.Encode());
  t.dir.Write("charlie.004", Texts({{"old 1", 2}, {"old 2", 0}}));
  t.dir.Write("CHARLIE.USR", UserLines("CHARLIE, THE BBS", "1"));
  t.dir.Write("CHARLIE.FLS", FileLine("OMEGA.BIN", "3", "01-04-89", "Sorts last") +
                                 FileLine("BETA.DAT", "11", "01-04-89", "Known: skipped") +
                                 FileLine("ALPHA.DOC", "4", "01-04-89", "Sorts first"));
  t.dir.Write("CHARLIE.MSG", "Date: 01-04-89 Number: 000008\r\n" + kSeparator + "new 1\r\nnew 2 " +
                                 std::string(90, 'x') + "\r\n");
  // Not captures: a name that is no DOS name.
  t.dir.Write("TOOLONGNAME.USR", UserLines("LONG", "None"));
  t.dir.Write("twk.dt1", "JOHN\r\nDOE\r\n");

  Import();

  EXPECT_EQ(t.dir.Read("ALPHA.001"), SystemLines("ALPHA", 0, 0, 0));

  EXPECT_EQ(t.dir.Read("BRAVO.001"), SystemLines("BRAVO BBS", 2, 3, 5, "02-03-89", "01-15-89"));
  // The heading is cut by column like any other line: columns 1 to 7 give "Files i", column 8 is
  // dropped, columns 9 to 11 give " ar" as the extension, and the 1 in column 15 becomes the size.
  // Dates turn from month-day-year into year-month-day, 01-02-89 into 890102.
  EXPECT_EQ(t.dir.Read("BRAVO.002"),
            Files({{"ABC     TXT", "      5", "890203", "Short name first"},
                   {"ABCDEF  TXT", "      6", "890203", "Longer"},
                   {"Files i  ar", "1", "", ""},
                   {"ZETA    ZIP", "    100", "890102", "Last"}}));
  // The short header lines run together without their line ends, and a name takes 20 characters
  // from there: SYSOP (5), "From: JOHN DOE" (14) and the S of Subj (1). The second message starts
  // at text record 3, because the first one used two.
  EXPECT_EQ(t.dir.Read("BRAVO.003"),
            MessageRecord({"000101", 1, "01-05-89", "Welcome", "JOHN DOE", "SYSOP"}).Encode() +
                MessageRecord({"000102", 3, "01-06-89", "Thanks", "SYSOPFrom: JOHN DOES",
                               "JOHN DOESubj: Thanks"})
                    .Encode());
  // A message without text still takes one empty record, so the system file counts three text
  // lines.
  EXPECT_EQ(t.dir.Read("BRAVO.004"), Texts({{"Hello John.", 2}, {"\xb0\x01 kept", 0}, {"", 0}}));

  // The old counters plus what was added: 1 + 1 messages, 2 + 2 text lines, and 3 + 2 for the two
  // files that were not yet known.
  EXPECT_EQ(t.dir.Read("charlie.001"), SystemLines("CHARLIE, THE BBS", 2, 4, 5));
  EXPECT_EQ(t.dir.Read("charlie.002"),
            FileRecord({"ALPHA   DOC", "      4", "890104", "Sorts first"}).Encode() + old_beta +
                old_middle +
                FileRecord({"OMEGA   BIN", "      3", "890104", "Sorts last"}).Encode());
  // This header has no To, From or Subj label, and the fields come from the Date line as if each
  // label were found at position 0: the receiver from column 4, the sender and the subject from
  // column 6. The lengths stay 20, 20 and 23 characters.
  EXPECT_EQ(
      t.dir.Read("charlie.003"),
      old_message.Encode() + MessageRecord({"000008", 3, "01-04-89", " 01-04-89 Number: 00000",
                                            "e: 01-04-89 Number: ", " 01-04-89 Number: 00"})
                                 .Encode());
  // The new chain continues after the stored one, so record 3 points to 4. The last line is cut to
  // 80 characters: 6 of "new 2 " and 74 of its 90 x's.
  EXPECT_EQ(
      t.dir.Read("charlie.004"),
      Texts({{"old 1", 2}, {"old 2", 0}, {"new 1", 4}, {"new 2 " + std::string(74, 'x'), 0}}));

  // A new database gets upper-case names even from lower-case captures, while an existing one
  // keeps the case it has, so no second CHARLIE.001 appears beside charlie.001.
  EXPECT_EQ(t.dir.Names(),
            (std::vector<std::string>{"ALPHA.001", "ALPHA.MSG", "BRAVO.001", "BRAVO.002",
                                      "BRAVO.003", "BRAVO.004", "TOOLONGNAME.USR", "charlie.001",
                                      "charlie.002", "charlie.003", "charlie.004", "twk.dt1"}));
  // The count of new files is that of the capture's lines, including the known BETA.DAT; the count
  // of messages is the number announced in the user capture.
  EXPECT_EQ(Status(),
            (std::vector<std::string>{"", "Searching for new files", "3 new files found",
                                      "Appending new files", "", "Searching for new messages",
                                      "1 new messages found", "Appending new messages", ""}));
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 19, 44, "Appending new messages", Attr(11, 0));
  EXPECT_RUN(v, 12, 14, "CHARLIE, THE BBS", Attr(14, 0));  // the capture's line 1
  EXPECT_RUN(v, 16, 14, "January 5, 1989", Attr(11, 0));
  EXPECT_RUN(v, 20, 14, "December 25, 1988", Attr(11, 0));
}

TEST(ImportStartupTest, StartUpImportsWaitingCapturesBeforeTheSystemList) {
  TestPc t;  // no keys: the system list, waiting for one, ends the run
  t.dir.Write("twk.dt1", "JOHN\r\nDOE\r\n");
  t.dir.Write("KEY.USR", UserLines("KEY", "None"));
  // Running out of keys is the expected end of this run, so that exception alone is swallowed;
  // anything else still fails the test.
  try {
    RunViewer(t.pc);
  } catch (const test::ScriptExhausted&) {
  }
  EXPECT_EQ(t.dir.Read("KEY.001"), SystemLines("KEY", 0, 0, 0));
  EXPECT_FALSE(t.dir.Exists("KEY.USR"));
}

TEST_F(ImportTest, StatusLinesOfEachCase) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> status;  // the last lines of the window, bottom last
    std::vector<std::string> names;   // the directory afterwards
    std::string system_file;          // KEY.001 afterwards, when it exists
  };
  // This text also serves the incomplete case, which cuts it before 00:15 and so leaves 12 lines.
  const std::string user = UserLines("KEY", "None");
  const std::string announced = UserLines("KEY", "3");
  // The cases separate what is counted from what is stored. Two continuation lines count as two
  // new files, even though the second has no line end, yet they leave an empty index and a next
  // record number of 1. Blank lines count as nothing, and then the file capture stays in the
  // directory.
  const Case cases[] = {
      {"nothing new",
       {{"KEY.USR", user}},
       {"Searching for systems", "1 systems found", "", "Searching for new files", "No new files",
        "", "Searching for new messages", "No new messages available", ""},
       {"KEY.001"},
       SystemLines("KEY", 0, 0, 0)},
      {"a file capture of empty and single-blank lines stays",
       {{"KEY.USR", UserLines("KEY", "0")}, {"KEY.FLS", "\r\n \r\n\r\n"}},
       {"Searching for new files", "No new files", "", "Searching for new messages",
        "No new messages available", ""},
       {"KEY.001", "KEY.FLS"},
       SystemLines("KEY", 0, 0, 0)},
      {"only continuation lines: counted, none stored, the index opened",
       {{"KEY.USR", user},
        {"KEY.FLS", std::string(25, ' ') + "a\r\n" + std::string(20, ' ') + "b"}},
       {"Searching for new files", "2 new files found", "Appending new files", "",
        "Searching for new messages", "No new messages available", ""},
       {"KEY.001", "KEY.002"},
       SystemLines("KEY", 0, 0, 1)},
      {"messages announced without a message capture",
       {{"KEY.USR", announced}},
       {"Searching for new messages", "3 new messages found", "No message capture found", ""},
       {"KEY.001"},
       SystemLines("KEY", 0, 0, 0)},
      {"a message capture without any header",
       {{"KEY.USR", announced}, {"KEY.MSG", "no header here\r\n"}},
       {"3 new messages found", "Appending new messages", ""},
       {"KEY.001", "KEY.003", "KEY.004"},
       SystemLines("KEY", 0, 0, 0)},
      {"a user capture of 12 lines is left with its captures",
       {{"KEY.USR", user.substr(0, user.rfind("00:15"))},
        {"KEY.FLS", FileLine("A.B", "1", "01-01-89", "")},
        {"KEY.MSG", "Date: 01-01-89\r\n"}},
       {"Searching for systems", "1 systems found", "", "Incomplete: KEY.USR", ""},
       {"KEY.FLS", "KEY.MSG", "KEY.USR"},
       ""},
  };
  for (const Case& c : cases) {
    TestPc pc;
    for (const auto& [name, bytes] : c.files) {
      pc.dir.Write(name, bytes);
    }
    SCOPED_TRACE(c.what);
    ImportAll(pc.pc);
    for (std::size_t i = 0; i < c.status.size(); ++i) {
      // The window's bottom row is 20, so n expected lines start at row 21 - n: four lines are
      // compared with rows 17 to 20, nine with the whole window from row 12.
      std::string text =
          test::TextAt(pc.pc.video, static_cast<int>(21 - c.status.size() + i), 44, 26);
      text.erase(text.find_last_not_of(' ') + 1);
      EXPECT_EQ(text, c.status[i]) << c.what << ", line " << i;
    }
    EXPECT_EQ(pc.dir.Names(), c.names) << c.what;
    // An empty text marks the case where no system file may exist; the directory listing above has
    // already checked that.
    if (!c.system_file.empty()) {
      EXPECT_EQ(pc.dir.Read("KEY.001"), c.system_file) << c.what;
    }
    // Of these cases only the one with continuation lines opens an index, and it stores no record
    // there.
    if (pc.dir.Exists("KEY.002")) {
      EXPECT_EQ(pc.dir.Read("KEY.002"), "") << c.what;
    }
  }
}

// An incomplete capture is passed over and left in place, while the complete one is turned into
// its system file in the same run.
TEST_F(ImportTest, AShortUserCaptureDoesNotStopTheOthers) {
  t.dir.Write("AAA.USR", "AAA\r\nonly two lines\r\n");
  t.dir.Write("BBB.USR", UserLines("BBB", "None"));
  Import();
  EXPECT_EQ(t.dir.Names(), (std::vector<std::string>{"AAA.USR", "BBB.001"}));
}

TEST_F(ImportTest, TheDatesAreShownCentredInTheirBoxes) {
  struct Case {
    std::string date;
    std::string shown;
    int column;
  };
  // The columns fit 22 minus half the length, rounded down, with the day counted as two digits:
  // "January 05, 1989" has 16 characters and starts at 14, "September 30, 1990" has 18 and starts
  // at 13. Years 80 to 90 read as 19xx here, 00, 26 and 79 as 20xx. A month outside 1 to 12 has no
  // name, and short dates are cut into whatever parts they have.
  const Case cases[] = {
      {"01-05-89", "January 5, 1989", 14},
      {"12-25-88", "December 25, 1988", 14},
      {"09-30-90", "September 30, 1990", 13},
      {"12-20-26", "December 20, 2026", 14},
      {"01-01-00", "January 1, 2000", 14},
      {"12-31-79", "December 31, 2079", 14},
      {"01-01-80", "January 1, 1980", 14},
      {"00-10-90", " 10, 1990", 18},
      {"13-01-90", " 1, 1990", 18},
      {"5", "May , 195", 18},
      {"", " , 19", 20},
  };
  for (const Case& c : cases) {
    TestPc pc;
    pc.dir.Write("KEY.USR", UserLines("KEY", "None", c.date, "12-25-88"));
    ImportAll(pc.pc, [&] {
      // A longer date shown before must not leave its tail.
      pc.pc.console.Locate(16, 5);
      pc.pc.console.Print(std::string(27, '#'));
    });
    // Rebuilds all 27 columns of the box from column 5, blanks included, so a single # left on
    // either side of the date fails the comparison.
    std::string expected = std::string(static_cast<std::size_t>(c.column - 5), ' ') + c.shown;
    expected.resize(27, ' ');
    EXPECT_EQ(test::TextAt(pc.pc.video, 16, 5, 27), expected) << c.date;
    EXPECT_EQ(test::AttrAt(pc.pc.video, 16, c.column), Attr(11, 0)) << c.date;
  }
}

// The import removes user captures and adds system files in the directory it is still searching.
// With 150 of them, a search disturbed by this, or a list of limited length, would leave some
// behind.
TEST_F(ImportTest, AnyNumberOfCaptures) {
  for (int i = 0; i < 150; ++i) {
    t.dir.Write("S" + std::to_string(i) + ".USR", UserLines("S" + std::to_string(i), "None"));
  }
  Import();
  std::vector<std::string> names = t.dir.Names();
  // Exactly 150 names, all ending in .001, mean that each capture was replaced by its system file
  // and nothing else remained.
  ASSERT_EQ(names.size(), 150u);
  for (const std::string& name : names) {
    EXPECT_EQ(name.substr(name.size() - 4), ".001");
  }
}

// The stored order C, A, B would mislead a merge or a search that relies on sorted input. A must
// still be recognised as known and keep its stored text, and just AA is added, taking the next
// record number from 4 to 5.
TEST_F(ImportTest, AnIndexOutOfOrderIsPutInOrder) {
  t.dir.Write("KEY.001", SystemLines("KEY", 0, 0, 4));
  t.dir.Write("KEY.002", Files({{"C", "", "", ""}, {"A", "", "", "a"}, {"B", "", "", ""}}));
  t.dir.Write("KEY.USR", UserLines("KEY", "None"));
  t.dir.Write("KEY.FLS", "AA\r\nA\r\n");
  Import();
  EXPECT_EQ(t.dir.Read("KEY.002"),
            Files({{"A", "", "", "a"}, {"AA", "", "", ""}, {"B", "", "", ""}, {"C", "", "", ""}}));
  EXPECT_EQ(t.dir.Read("KEY.001"), SystemLines("KEY", 0, 0, 5));
}

TEST_F(ImportTest, CountersBeyondTheRecordFilesAreABadRecordNumber) {
  // Message and text line counters of 10^12: the next records lie beyond any record number.
  for (const char* counters : {" 1000000000000 \r\n 0 \r\n", " 0 \r\n 1000000000000 \r\n"}) {
    TestPc world;
    Viewer view(world.pc);
    // Written out by hand because SystemLines takes int counters, which cannot hold 10^12.
    world.dir.Write("BIG.001",
                    std::string("BIG\r\n01-05-89\r\n") + counters + " 0 \r\n" +
                        "value 5\r\n42\r\n20\r\n3\r\n7\r\n12-25-88\r\n12:34\r\n00:15\r\n");
    world.dir.Write("BIG.USR", UserLines("BIG", "1"));
    world.dir.Write("BIG.MSG", "Date: 01-05-89 Number: 000001\r\n" + kSeparator + "Text\r\n");
    ASSERT_EQ(FindFirst(world.pc, view.find, "*.usr", 0), 0);
    // Unlike a full disk, which ends as a note, this error leaves ImportCaptures as a fatal one.
    // The captures must still be there afterwards.
    test::FatalError error = test::FatalErrorOf([&] { ImportCaptures(view); });
    EXPECT_EQ(error.message, "Bad record number") << counters;
    EXPECT_TRUE(world.dir.Exists("BIG.USR") && world.dir.Exists("BIG.MSG")) << counters;
  }
}

// The merge against the record-by-record search and on-disk bubble sort it replaces, on random
// captures full of stored names, repeated names, names alike but for case, blanks or bytes
// above 127, continuation lines and lines without a dot.
TEST(ImportMergeTest, GivesTheBytesOfTheRecordByRecordAlgorithm) {
  // The constant seed makes a failing round repeatable within one build. The operands of + in the
  // name maker may be evaluated in either order, so another compiler can produce other names.
  std::mt19937 random(7);
  const std::string pieces[] = {"A", "a", "AB", "ABC", "B", " ", "\xe9", "Z", "1", "A B"};
  auto name = [&] {
    std::string base = pieces[random() % 10] + pieces[random() % 10];
    std::string ext = pieces[random() % 10];
    // About one name in five has no dot. The longest possible name has 10 characters, within the
    // 14 that FileLine keeps.
    return random() % 5 == 0 ? base : base + "." + ext;
  };
  for (int round = 0; round < 4; ++round) {
    TestPc merged;
    TestPc literal;
    std::string index;
    {
      // A sorted index without duplicates, as imports leave it.
      TestPc first;
      std::string capture;
      for (int i = 0; i < 40; ++i) {
        capture += FileLine(name(), std::to_string(i), "01-02-89", "stored " + std::to_string(i));
      }
      first.dir.Write("KEY.FLS", capture);
      // The reference algorithm also builds the starting index, from an empty directory and
      // counter 0, so both sides start from the same bytes.
      test::LiteralFileStep(first.pc.dos, "KEY", 0);
      index = first.dir.Read("KEY.002");
    }
    // Records have a fixed length, so the size gives their number; the next free record is one
    // more, and both sides are told that same value.
    const auto stored = static_cast<int>(index.size() / kFileRecordLength);
    std::string capture;
    for (int i = 0; i < 80; ++i) {
      switch (random() % 6) {
        case 0:
          capture += std::string(20 + random() % 5, ' ') + "continued\r\n";
          break;
        case 1:
          capture += random() % 2 ? "\r\n" : " \r\n";
          break;
        default:
          capture += FileLine(name(), std::to_string(i), "03-04-90", "new " + std::to_string(i));
      }
    }
    for (TestPc* pc : {&merged, &literal}) {
      pc->dir.Write("KEY.002", index);
      pc->dir.Write("KEY.FLS", capture);
    }
    // The merge runs inside a whole import and needs a system file and a user capture. The
    // reference step works on the index alone, taking the counter as an argument and answering the
    // new one.
    merged.dir.Write("KEY.001", SystemLines("KEY", 0, 0, stored + 1));
    merged.dir.Write("KEY.USR", UserLines("KEY", "None"));
    ImportAll(merged.pc);
    std::int64_t next = test::LiteralFileStep(literal.pc.dos, "KEY", stored + 1);
    EXPECT_EQ(merged.dir.Read("KEY.002"), literal.dir.Read("KEY.002")) << round;
    EXPECT_EQ(merged.dir.Read("KEY.001"), SystemLines("KEY", 0, 0, static_cast<int>(next)))
        << round;
  }
}

// A second import onto a database, stopped by a full disk at one write after another: each
// stop leaves the old database readable with its old counters and every record, the captures in
// place and no temporary file; importing again then gives what one import gives.
TEST(ImportFailureTest, AFullDiskAtAnyWriteLosesNothing) {
  const std::string long_line(2000, 'L');  // makes the system file the largest write
  // With records of 128 bytes in the index and 88 in the text file, the import grows them from 256
  // to 512 and from 176 to 352 bytes. The limits in the stops below are chosen between these
  // sizes.
  auto setup = [&](const test::ScratchDir& dir) {
    dir.Write("KEY.001", SystemLines("KEY", 1, 2, 3, "01-05-89", "12-25-88", long_line));
    dir.Write("KEY.002",
              Files({{"BETA    DAT", "1", "890101", "b"}, {"DELTA   DAT", "", "", "d"}}));
    dir.Write("KEY.003", MessageRecord({"1", 1, "01-01-89", "s", "t", "f"}).Encode());
    dir.Write("KEY.004", Texts({{"one", 2}, {"two", 0}}));
    // The long line has to be in the user capture too, since the new system file takes its last
    // line from there.
    dir.Write("KEY.USR", UserLines("KEY", "1", "02-02-89", "12-25-88", long_line));
    dir.Write("KEY.FLS", FileLine("ALPHA.DAT", "1", "01-01-89", "a") +
                             FileLine("GAMMA.DAT", "1", "01-01-89", "g"));
    dir.Write("KEY.MSG", "Date: 02-02-89\r\n" + kSeparator + "three\r\nfour\r\n");
  };
  auto run = [](TestPc& pc) { ImportAll(pc.pc); };
  TestPc reference;
  setup(reference.dir);
  const std::vector<std::string> before = reference.dir.Names();
  std::map<std::string, std::string> old_bytes;
  // The bytes must be read before the reference import, which changes the database and removes the
  // captures.
  for (const std::string& name : before) {
    old_bytes[name] = reference.dir.Read(name);
  }
  run(reference);
  // The later comparisons trust this run, so its counters are checked first: one message, two text
  // lines and two files more than before.
  ASSERT_EQ(reference.dir.Read("KEY.001"),
            SystemLines("KEY", 2, 4, 5, "02-02-89", "12-25-88", long_line));

  // The limit is the largest size in bytes a file may reach. The flag tells whether the new index
  // was already in place when the write failed, which holds for the system file because it is
  // written after the index.
  struct Stop {
    rlim_t limit;
    const char* at;
    bool index_replaced;
  };
  const Stop stops[] = {
      {300, "message text", false},  // the fourth text record ends at 352
      {400, "file index", false},    // the new index has 512 bytes
      {1000, "system file", true},   // the system file has more than 2000
  };
  for (const Stop& stop : stops) {
    TestPc pc;
    // The files are laid out before the limit applies; the old system file alone is larger than
    // any of the limits.
    setup(pc.dir);
    // The import stops with the cause and the program goes on, nothing lost.
    std::vector<std::string> notes;
    {
      // The limit ends with this block, so the checks and the second import run without it. The
      // notes are copied out because the viewer ends here too.
      test::FileSizeLimit limit(stop.limit);
      Viewer viewer(pc.pc);
      DrawImportScreen(viewer);
      ASSERT_EQ(FindFirst(pc.pc, viewer.find, "*.usr", 0), 0);
      ImportCaptures(viewer);
      notes = viewer.notes;
    }
    // An ASSERT, because the next check reads notes[0].
    ASSERT_EQ(notes.size(), 1u) << stop.at;
    EXPECT_NE(notes[0].find(": Disk full, captures of KEY left in place"), std::string::npos)
        << stop.at << ": " << notes[0];

    EXPECT_EQ(pc.dir.Names(), before) << stop.at << ": captures kept, no temporary file";
    for (const char* name : {"KEY.001", "KEY.USR", "KEY.FLS", "KEY.MSG"}) {
      EXPECT_EQ(pc.dir.Read(name), old_bytes[name]) << stop.at << ": " << name;
    }
    for (const char* name : {"KEY.003", "KEY.004"}) {
      // Records beyond the old counters may have been written; the old ones are untouched.
      EXPECT_EQ(pc.dir.Read(name).substr(0, old_bytes[name].size()), old_bytes[name])
          << stop.at << ": " << name;
    }
    // After the last stop the index holds four records while the system file still counts two. The
    // old counter stays usable, as the import below shows.
    EXPECT_EQ(pc.dir.Read("KEY.002"),
              stop.index_replaced ? reference.dir.Read("KEY.002") : old_bytes["KEY.002"])
        << stop.at;

    // After the last stop ALPHA and GAMMA are already in the index, so this run finds them known
    // and must still arrive at 5 as the next record number. Message and text records left beyond
    // the old counters are written over, not added to.
    run(pc);
    for (const std::string& name : reference.dir.Names()) {
      EXPECT_EQ(pc.dir.Read(name), reference.dir.Read(name)) << stop.at << ", again: " << name;
    }
    EXPECT_EQ(pc.dir.Names(), reference.dir.Names()) << stop.at;
  }
}

}  // namespace
}  // namespace twk
