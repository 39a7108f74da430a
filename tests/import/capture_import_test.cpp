// SPDX-License-Identifier: MIT
// The captures of the dialer's calls become their systems' databases, through the import's entry
// point: the record files, the status lines and notes it tells, the captures it deletes or keeps.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/literal_file_step.h"
#include "formats/system_db.h"
#include "platform/runtime_error.h"
#include "tests/support/capture_lines.h"
#include "tests/support/fatal_error.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/import_run.h"

namespace twk {
namespace {

using test::FileLine;
using test::Files;
using test::ImportAll;
using test::ImportDir;
using test::kSeparator;
using test::SystemLines;
using test::Texts;
using test::UserLines;

// GoogleTest builds a new fixture for each test, so no test sees the files another one left in its
// directory.
struct ImportTest : ::testing::Test {
  RecordedProgress Import() { return ImportAll(t.dos); }

  ImportDir t;
};

TEST_F(ImportTest, ThreeSystemsBecomeTheirDatabases) {
  const test::ThreeSystems systems;
  systems.Write(t.dir);

  RecordedProgress progress = Import();

  EXPECT_EQ(t.dir.Read("ALPHA.001"), SystemLines("ALPHA", 0, 0, 0));

  // The three counters are 2 messages, 3 text lines and 5, the next free file record, one more
  // than the 4 records in BRAVO.002.
  EXPECT_EQ(t.dir.Read("BRAVO.001"), SystemLines("BRAVO BBS", 2, 3, 5, "02-03-89", "01-15-89"));
  // Records stand in byte order of the 11-character name: the blank after ABC sorts before the D
  // of ABCDEF.
  EXPECT_EQ(t.dir.Read("BRAVO.002"),
            Files({{"ABC     TXT", "      5", "890203", "Short name first"},
                   {"ABCDEF  TXT", "      6", "890203", "Longer"},
                   {"Files i  ar", "1", "", ""},
                   {"ZETA    ZIP", "    100", "890102", "Last"}}));
  // The links 1 and 3 are the text records at which each message starts. In the second message the
  // header text that follows a value is kept up to the width of the field: "SYSOPFrom: JOHN DOES"
  // is exactly 20 characters.
  EXPECT_EQ(t.dir.Read("BRAVO.003"),
            MessageRecord({"000101", 1, "01-05-89", "Welcome", "JOHN DOE", "SYSOP"}).Encode() +
                MessageRecord({"000102", 3, "01-06-89", "Thanks", "SYSOPFrom: JOHN DOES",
                               "JOHN DOESubj: Thanks"})
                    .Encode());
  // Record 1 links to record 2, whose 0 ends the first message; the empty third record is the
  // whole text of the second. Bytes outside ASCII are stored as they came.
  EXPECT_EQ(t.dir.Read("BRAVO.004"), Texts({{"Hello John.", 2}, {"\xb0\x01 kept", 0}, {"", 0}}));

  EXPECT_EQ(t.dir.Read("charlie.001"), SystemLines("CHARLIE, THE BBS", 2, 4, 5));
  // The new files sort to both sides of the old records, whose bytes must come through the merge
  // unchanged.
  EXPECT_EQ(t.dir.Read("charlie.002"),
            FileRecord({"ALPHA   DOC", "      4", "890104", "Sorts first"}).Encode() +
                systems.old_beta + systems.old_middle +
                FileRecord({"OMEGA   BIN", "      3", "890104", "Sorts last"}).Encode());
  EXPECT_EQ(t.dir.Read("charlie.003"),
            systems.old_message.Encode() +
                MessageRecord({"000008", 3, "01-04-89", " 01-04-89 Number: 00000",
                               "e: 01-04-89 Number: ", " 01-04-89 Number: 00"})
                    .Encode());
  // The new message starts at text record 3, behind the two old ones, and its chain is separate
  // from theirs. Its last line fills the 80 characters of a text record: 6 for "new 2 " and 74 of
  // x.
  EXPECT_EQ(
      t.dir.Read("charlie.004"),
      Texts({{"old 1", 2}, {"old 2", 0}, {"new 1", 4}, {"new 2 " + std::string(74, 'x'), 0}}));

  // The captures that were imported are gone; ALPHA.MSG and TOOLONGNAME.USR are still there.
  EXPECT_EQ(t.dir.Names(),
            (std::vector<std::string>{"ALPHA.001", "ALPHA.MSG", "BRAVO.001", "BRAVO.002",
                                      "BRAVO.003", "BRAVO.004", "TOOLONGNAME.USR", "charlie.001",
                                      "charlie.002", "charlie.003", "charlie.004", "twk.dt1"}));
  // Only the last nine lines are compared, which are those of the last system, the one whose
  // database already existed.
  EXPECT_EQ(test::LastStatusLines(progress, 9),
            (std::vector<std::string>{"", "Searching for new files", "3 new files found",
                                      "Appending new files", "", "Searching for new messages",
                                      "1 new messages found", "Appending new messages", ""}));
  // This has to stop the test, since back() on an empty vector is undefined.
  ASSERT_FALSE(progress.systems.empty());
  EXPECT_EQ(progress.systems.back(), "CHARLIE, THE BBS");  // the capture's line 1
}

TEST_F(ImportTest, StatusLinesOfEachCase) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    // Only the tail of the status lines is compared, as many lines as a case gives, so a case may
    // leave out the earlier ones.
    std::vector<std::string> status;  // the last lines told, the latest last
    std::vector<std::string> names;   // the directory afterwards
    std::string system_file;          // KEY.001 afterwards, when it exists
  };
  const std::string user = UserLines("KEY", "None");
  const std::string announced = UserLines("KEY", "3");
  // In the case of continuation lines, both lines count as new files but neither is stored:
  // KEY.002 is created empty and the file counter goes from 0 to 1, the first free record. In the
  // last case, cutting the user capture at "00:15" takes away its final line, and the other
  // captures then stay untouched as well.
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
    // Each case gets a directory of its own, because the list of names afterwards must hold
    // nothing from the case before.
    ImportDir world;
    for (const auto& [name, bytes] : c.files) {
      world.dir.Write(name, bytes);
    }
    SCOPED_TRACE(c.what);
    RecordedProgress progress = ImportAll(world.dos);
    const std::vector<std::string> told = test::LastStatusLines(progress, c.status.size());
    for (std::size_t i = 0; i < c.status.size(); ++i) {
      EXPECT_EQ(told[i], c.status[i]) << c.what << ", line " << i;
    }
    EXPECT_EQ(world.dir.Names(), c.names) << c.what;
    if (!c.system_file.empty()) {
      EXPECT_EQ(world.dir.Read("KEY.001"), c.system_file) << c.what;
    }
    // No case stores a file, so an index that exists must be empty.
    if (world.dir.Exists("KEY.002")) {
      EXPECT_EQ(world.dir.Read("KEY.002"), "") << c.what;
    }
  }
}

TEST_F(ImportTest, AShortUserCaptureDoesNotStopTheOthers) {
  t.dir.Write("AAA.USR", "AAA\r\nonly two lines\r\n");
  t.dir.Write("BBB.USR", UserLines("BBB", "None"));
  Import();
  // AAA.USR stays for lack of lines, while BBB.USR has been replaced by its database.
  EXPECT_EQ(t.dir.Names(), (std::vector<std::string>{"AAA.USR", "BBB.001"}));
}

TEST_F(ImportTest, AnyNumberOfCaptures) {
  for (int i = 0; i < 150; ++i) {
    t.dir.Write("S" + std::to_string(i) + ".USR", UserLines("S" + std::to_string(i), "None"));
  }
  Import();
  std::vector<std::string> names = t.dir.Names();
  // With 150 names that all end in .001, every capture has become one database and none is left
  // over.
  ASSERT_EQ(names.size(), 150u);
  for (const std::string& name : names) {
    EXPECT_EQ(name.substr(name.size() - 4), ".001");
  }
}

TEST_F(ImportTest, AnIndexOutOfOrderIsPutInOrder) {
  // The file counter 4 fits the three records stored below, whatever their order.
  t.dir.Write("KEY.001", SystemLines("KEY", 0, 0, 4));
  t.dir.Write("KEY.002", Files({{"C", "", "", ""}, {"A", "", "", "a"}, {"B", "", "", ""}}));
  t.dir.Write("KEY.USR", UserLines("KEY", "None"));
  t.dir.Write("KEY.FLS", "AA\r\nA\r\n");
  Import();
  // A is already stored, so it keeps its old description "a" and is not added again; AA is new.
  // Four records in order move the counter from 4 to 5.
  EXPECT_EQ(t.dir.Read("KEY.002"),
            Files({{"A", "", "", "a"}, {"AA", "", "", ""}, {"B", "", "", ""}, {"C", "", "", ""}}));
  EXPECT_EQ(t.dir.Read("KEY.001"), SystemLines("KEY", 0, 0, 5));
}

TEST_F(ImportTest, CountersBeyondTheRecordFilesAreABadRecordNumber) {
  // Message and text line counters of 10^12: the next records lie beyond any record number.
  for (const char* counters : {" 1000000000000 \r\n 0 \r\n", " 0 \r\n 1000000000000 \r\n"}) {
    ImportDir world;
    world.dir.Write("BIG.001",
                    std::string("BIG\r\n01-05-89\r\n") + counters + " 0 \r\n" +
                        "value 5\r\n42\r\n20\r\n3\r\n7\r\n12-25-88\r\n12:34\r\n00:15\r\n");
    world.dir.Write("BIG.USR", UserLines("BIG", "1"));
    world.dir.Write("BIG.MSG", "Date: 01-05-89 Number: 000001\r\n" + kSeparator + "Text\r\n");
    // This makes sure the capture is found at all, so that the error below comes from importing
    // it.
    ASSERT_EQ(FindUserCaptures(world.dos), std::vector<std::string>{"BIG.USR"});
    test::FatalError error = test::FatalErrorOf([&] { ImportAll(world.dos); });
    EXPECT_EQ(error.message, "Bad record number") << counters;
    EXPECT_TRUE(world.dir.Exists("BIG.USR") && world.dir.Exists("BIG.MSG")) << counters;
  }
}

// The merge against the record-by-record search and on-disk bubble sort it replaces, on random
// captures full of stored names, repeated names, names alike but for case, blanks or bytes
// above 127, continuation lines and lines without a dot.
TEST(ImportMergeTest, GivesTheBytesOfTheRecordByRecordAlgorithm) {
  // The fixed seed repeats the same captures on each run of a build, so a failing round can be run
  // again.
  std::mt19937 random(7);
  // Where char is signed, \xe9 is negative and would compare below the letters as a plain char, so
  // it shows whether both algorithms order such bytes alike.
  const std::string pieces[] = {"A", "a", "AB", "ABC", "B", " ", "\xe9", "Z", "1", "A B"};
  auto name = [&] {
    // The order in which the two operands draw their numbers is left to the compiler, so captures
    // may differ between builds. Both algorithms still get the same bytes, which is all the
    // comparison needs.
    std::string base = pieces[random() % 10] + pieces[random() % 10];
    std::string ext = pieces[random() % 10];
    return random() % 5 == 0 ? base : base + "." + ext;
  };
  for (int round = 0; round < 4; ++round) {
    ImportDir merged;
    ImportDir literal;
    std::string index;
    {
      // A sorted index without duplicates, as imports leave it.
      ImportDir first;
      std::string capture;
      for (int i = 0; i < 40; ++i) {
        capture += FileLine(name(), std::to_string(i), "01-02-89", "stored " + std::to_string(i));
      }
      first.dir.Write("KEY.FLS", capture);
      // The start index is built by the literal algorithm, from the counter 0 of a system that has
      // no index yet.
      test::LiteralFileStep(first.dos, "KEY", 0);
      index = first.dir.Read("KEY.002");
    }
    // This can be less than 40, since repeated names are stored once.
    const auto stored = static_cast<int>(index.size() / kFileRecordLength);
    std::string capture;
    for (int i = 0; i < 80; ++i) {
      // Out of six draws, on average one gives a continuation line of 20 to 24 blanks, one an
      // empty or single-blank line, and four give a file line.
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
    for (ImportDir* world : {&merged, &literal}) {
      world->dir.Write("KEY.002", index);
      world->dir.Write("KEY.FLS", capture);
    }
    // The import reads its counter from KEY.001 and starts from a user capture; the literal step
    // needs neither file and takes the same counter, stored + 1, as an argument.
    merged.dir.Write("KEY.001", SystemLines("KEY", 0, 0, stored + 1));
    merged.dir.Write("KEY.USR", UserLines("KEY", "None"));
    ImportAll(merged.dos);
    std::int64_t next = test::LiteralFileStep(literal.dos, "KEY", stored + 1);
    // The record bytes and the counter are compared separately, as the literal step returns its
    // next record number and writes no system file here.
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
  // The reference and each stopped run start from the same files, so their results can be compared
  // byte for byte.
  auto setup = [&](const test::ScratchDir& dir) {
    dir.Write("KEY.001", SystemLines("KEY", 1, 2, 3, "01-05-89", "12-25-88", long_line));
    dir.Write("KEY.002",
              Files({{"BETA    DAT", "1", "890101", "b"}, {"DELTA   DAT", "", "", "d"}}));
    dir.Write("KEY.003", MessageRecord({"1", 1, "01-01-89", "s", "t", "f"}).Encode());
    dir.Write("KEY.004", Texts({{"one", 2}, {"two", 0}}));
    dir.Write("KEY.USR", UserLines("KEY", "1", "02-02-89", "12-25-88", long_line));
    dir.Write("KEY.FLS", FileLine("ALPHA.DAT", "1", "01-01-89", "a") +
                             FileLine("GAMMA.DAT", "1", "01-01-89", "g"));
    dir.Write("KEY.MSG", "Date: 02-02-89\r\n" + kSeparator + "three\r\nfour\r\n");
  };
  ImportDir reference;
  setup(reference.dir);
  const std::vector<std::string> before = reference.dir.Names();
  std::map<std::string, std::string> old_bytes;
  for (const std::string& name : before) {
    old_bytes[name] = reference.dir.Read(name);
  }
  ImportAll(reference.dos);
  // The reference is checked first: 1 + 1 messages, 2 + 2 text lines, and 2 + 2 files, whose next
  // free record is 5.
  ASSERT_EQ(reference.dir.Read("KEY.001"),
            SystemLines("KEY", 2, 4, 5, "02-02-89", "12-25-88", long_line));

  // The limit is the size in bytes a file may reach. A text record has 88 bytes, so 300 lets three
  // of them pass (264) and stops the fourth; 400 lets all the text pass but not the index of 512;
  // 1000 lets both pass but not the system file.
  struct Stop {
    rlim_t limit;
    const char* at;
  };
  // Every file is written before any takes its name: a stop at the system file leaves the old
  // index too.
  const Stop stops[] = {
      {300, "message text"},  // the fourth text record ends at 352
      {400, "file index"},    // the new index has 512 bytes
      {1000, "system file"},  // the system file has more than 2000
  };
  for (const Stop& stop : stops) {
    ImportDir world;
    setup(world.dir);
    // The import stops with the cause and the program goes on, nothing lost.
    ASSERT_EQ(FindUserCaptures(world.dos), std::vector<std::string>{"KEY.USR"});
    std::vector<std::string> notes;
    {
      // The limit must end with this block, because the second import below writes files larger
      // than it allows.
      test::FileSizeLimit limit(stop.limit);
      notes = ImportAll(world.dos).notes;
    }
    // One note is expected for the one failed system; without this check notes[0] could be read
    // from an empty vector.
    ASSERT_EQ(notes.size(), 1u) << stop.at;
    EXPECT_NE(notes[0].find(": Disk full, captures of KEY left in place"), std::string::npos)
        << stop.at << ": " << notes[0];

    EXPECT_EQ(world.dir.Names(), before) << stop.at << ": captures kept, no temporary file";
    for (const char* name : {"KEY.001", "KEY.USR", "KEY.FLS", "KEY.MSG"}) {
      EXPECT_EQ(world.dir.Read(name), old_bytes[name]) << stop.at << ": " << name;
    }
    // Only the old length is compared, as these two files grow at their end.
    for (const char* name : {"KEY.003", "KEY.004"}) {
      // Records beyond the old counters may have been written; the old ones are untouched.
      EXPECT_EQ(world.dir.Read(name).substr(0, old_bytes[name].size()), old_bytes[name])
          << stop.at << ": " << name;
    }
    EXPECT_EQ(world.dir.Read("KEY.002"), old_bytes["KEY.002"]) << stop.at;

    // With the limit gone, the import starts again from the old counters. Equal bytes show that
    // records left beyond those counters by the stopped run are not stored twice.
    ImportAll(world.dos);
    for (const std::string& name : reference.dir.Names()) {
      EXPECT_EQ(world.dir.Read(name), reference.dir.Read(name)) << stop.at << ", again: " << name;
    }
    // The loop above goes through the names of the reference only, so a file left over in this
    // directory would show up just here.
    EXPECT_EQ(world.dir.Names(), reference.dir.Names()) << stop.at;
  }
}

}  // namespace
}  // namespace twk
