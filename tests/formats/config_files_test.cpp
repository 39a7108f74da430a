// SPDX-License-Identifier: MIT
#include "formats/config_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "platform/headless/scratch_dir.h"
#include "platform/runtime_error.h"
#include "tests/support/fatal_error.h"
#include "tests/support/file_size_limit.h"

namespace twk {
namespace {

using test::FatalErrorOf;
using test::ScratchDir;

// A value ends at a line end or at a comma, so the five values need not stand on five lines: "DOE,
// JOHN" followed by three more lines fills all five.
TEST(ConfigFilesTest, UserParametersFollowTheReadingRules) {
  struct Case {
    const char* what;
    std::string file;
    UserParameters expected;
  };
  // A closing quote ends its value too: in the quoted row "X"Y gives X and then Y, so the fifth
  // value is already found and the line Z stays unread. In the last row the 45 characters beyond
  // 255 are dropped, since B is still the second value.
  const Case cases[] = {
      {"CR LF",
       "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\nX\r\n",
       {"JOHN", "DOE", "SECRET", "08:00:00", "X"}},
      {"LF", "JOHN\nDOE\nSECRET\n08:00:00\n\n", {"JOHN", "DOE", "SECRET", "08:00:00", ""}},
      {"CR", "JOHN\rDOE\rSECRET\r08:00:00\rX", {"JOHN", "DOE", "SECRET", "08:00:00", "X"}},
      {"blanks and tabs around",
       " \tJOHN  \r\n DOE\t\r\nS E\r\n1\r\n  5  \r\n",
       {"JOHN", "DOE", "S E", "1", "5"}},
      {"a comma ends a value", "DOE, JOHN\r\nPW\r\n1\r\n2\r\n", {"DOE", "JOHN", "PW", "1", "2"}},
      {"quoted values", "\" A,B \"\r\n\"Q\"  ,R\r\n\"X\"Y\r\nZ\r\n", {" A,B ", "Q", "R", "X", "Y"}},
      {"an open quote runs to the line end",
       "\"A,B\r\nC\r\nD\r\nE\r\nF\r\n",
       {"A,B", "C", "D", "E", "F"}},
      {"a quote inside a value is kept",
       "A\"B\r\nC\r\nD\r\nE\r\nF\r\n",
       {"A\"B", "C", "D", "E", "F"}},
      {"values are cut to 255",
       std::string(300, 'N') + "\r\nB\r\nC\r\nD\r\nE\r\n",
       {std::string(255, 'N'), "B", "C", "D", "E"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // The name is in capitals here and in small letters in the next test; the reader has to find
    // the file either way.
    dir.Write("TWK.DT1", c.file);
    Dos dos(dir.path());
    EXPECT_EQ(ReadUserParameters(dos), c.expected) << c.what;
  }
}

// Each row is checked with both readers against one message, so its two files must fail in the
// same way.
TEST(ConfigFilesTest, ShortOrMissingFilesAreFatal) {
  struct Case {
    const char* what;
    std::optional<std::string> dt1, dt2;
    const char* message;
  };
  // The last row is uneven on purpose: an empty dt1 is an error, but an empty dt2 is a valid
  // directory without entries, so dt2 gets an entry followed by empty lines that run out. The dt1
  // text with control-Z is split into two literals because E is a hex digit and would otherwise be
  // read as part of the \x1a escape.
  const Case cases[] = {
      {"no files", std::nullopt, std::nullopt, "File not found"},
      {"four values", "A\r\nB\r\nC\r\nD\r\n", "A\r\nB\r\n 1 \r\n", "Input past end of file"},
      {"control-Z ends the file",
       "A\r\nB\r\nC\r\nD\r\n\x1a"
       "E\r\n",
       "N\r\nP\r\n\x1a 1 \r\n2400\r\n", "Input past end of file"},
      {"empty", "", "A\r\nB\r\n\r\n\r\n\r\n", "Input past end of file"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // A nullopt writes no file at all, while an empty string writes a file of no bytes; the two
    // lead to different errors.
    if (c.dt1) {
      dir.Write("twk.dt1", *c.dt1);
    }
    if (c.dt2) {
      dir.Write("twk.dt2", *c.dt2);
    }
    Dos dos(dir.path());
    EXPECT_EQ(FatalErrorOf([&] { ReadUserParameters(dos); }).message, c.message) << c.what;
    EXPECT_EQ(FatalErrorOf([&] { ReadDialingDirectory(dos); }).message, c.message) << c.what;
  }
}

TEST(ConfigFilesTest, DirectoryEntriesReadNamePhoneDelayBaud) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<DirectoryEntry> expected;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"two entries",
       "B\r\n555-1234\r\n 5 \r\n2400\r\nA\r\n555 9\r\n 30 \r\n9600\r\n",
       {{"B", "555-1234", "2400", 5}, {"A", "555 9", "9600", 30}}},
      {"lone LF, no final line end", "B\nP\n5\n1200", {{"B", "P", "1200", 5}}},
      {"lone CR", "B\rP\r-2.5\r300\r", {{"B", "P", "300", -2.5f}}},
      {"numbers as far as they go",
       "B\r\nP\r\n12x\r\n1\r\nC\r\nP\r\nabc\r\n2\r\n",
       {{"B", "P", "1", 12}, {"C", "P", "2", 0}}},
      {"a number ends at a blank, the rest is the next value",
       "B\r\nP\r\n 7 2400\r\n",
       {{"B", "P", "2400", 7}}},
      {"control-Z after the last entry",
       "B\r\nP\r\n 5 \r\n2400\r\n\x1a junk",
       {{"B", "P", "2400", 5}}},
      {"an empty name is read as an entry", "\r\nP\r\n 5 \r\n2400\r\n", {{"", "P", "2400", 5}}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("twk.dt2", c.file);
    Dos dos(dir.path());
    EXPECT_EQ(ReadDialingDirectory(dos), c.expected) << c.what;
  }
  // An empty line after the last entry reads as the name of a further one.
  ScratchDir dir;
  dir.Write("twk.dt2", "B\r\nP\r\n 5 \r\n2400\r\n\r\n");
  Dos dos(dir.path());
  // The end of the file is accepted only where an entry could begin. Here the empty line has
  // already been taken as a name, so the missing phone is an error.
  EXPECT_EQ(FatalErrorOf([&] { ReadDialingDirectory(dos); }).message, "Input past end of file");
}

TEST(ConfigFilesTest, SingleNumbersPrintAsTheRuntimePrintsThem) {
  struct Case {
    float value;
    const char* text;
  };
  // A number that is not negative has a blank in place of its sign, and each text ends with a
  // blank. Seven digits are the limit: 1234567 prints plainly, 12345678 is rounded to
  // 1.234568E+07. ToSingle brings 1e300 down to the largest single; a plain conversion of a value
  // out of range is undefined.
  const Case cases[] = {
      {0, " 0 "},
      {5, " 5 "},
      {30, " 30 "},
      {-3, "-3 "},
      {2.5f, " 2.5 "},
      {0.5f, " .5 "},
      {2.1f, " 2.1 "},
      {1234567, " 1234567 "},
      {12345678, " 1.234568E+07 "},
      {1e-5f, " 1E-05 "},
      {ToSingle(1e300), " 3.402823E+38 "},
      {ToSingle(-1e300), "-3.402823E+38 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SingleNumericText(c.value), c.text) << c.value;
  }
}

TEST(ConfigFilesTest, TheDirectoryIsWrittenWithoutEntriesThatHaveNoName) {
  ScratchDir dir;
  Dos dos(dir.path());
  // Names of blanks and tabs count as empty, so two of the five entries are left out. B and b both
  // stay, as does C without phone and baud. The phone 1,2 must be quoted or it would read back as
  // two values.
  std::vector<DirectoryEntry> entries = {{"B", "555-1234", "2400", 5},
                                         {"b", "1,2", "", 0},
                                         {"", "hidden", "1", 1},
                                         {"  \t ", "blank", "1", 1},
                                         {"C", "", "", 9}};
  WriteDialingDirectory(dos, entries);
  EXPECT_EQ(dir.Read("twk.dt2"),
            "B\r\n555-1234\r\n 5 \r\n2400\r\nb\r\n\"1,2\"\r\n 0 \r\n\r\nC\r\n\r\n 9 \r\n\r\n");
  WriteDialingDirectory(dos, {});
  EXPECT_EQ(dir.Read("twk.dt2"), "");  // an empty directory is an empty file
  std::vector<DirectoryEntry> many(120, DirectoryEntry{"N", "P", "1", 1});
  WriteDialingDirectory(dos, many);
  EXPECT_EQ(ReadDialingDirectory(dos).size(), 120u);  // every entry given is kept
  // After three writes over the same name no temporary or second file may be left.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"twk.dt2"});
}

TEST(ConfigFilesTest, WrittenValuesReadBackAsTheyWere) {
  struct Case {
    const char* value;
    const char* line;       // as written
    const char* read_back;  // by the reading rules
  };
  // Quotes are written only around a value with a comma, and they also protect its outer blanks.
  // Without a comma the same blanks are lost on reading.
  const Case cases[] = {
      {"Smith, Jones BBS", "\"Smith, Jones BBS\"", "Smith, Jones BBS"},
      {"555-1234,,9", "\"555-1234,,9\"", "555-1234,,9"},
      {" JOHN, JR ", "\" JOHN, JR \"", " JOHN, JR "},
      // A leading double quote cannot be kept; the line still reads as one value.
      {"\"HI", "\"HI", "HI"},
      {"  \"HI", "  \"HI", "HI"},
      {"O\"NEIL", "O\"NEIL", "O\"NEIL"},
      {"  LEADING", "  LEADING", "LEADING"},  // unquoted, as always: the blanks go
      {"TRAILING  ", "TRAILING  ", "TRAILING"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Dos dos(dir.path());
    // The value goes first and last, with fixed ones between: if it read back as two values or
    // none, LAST would no longer be the second.
    WriteUserParameters(dos, {c.value, "LAST", "PASS", "08:00:00", c.value});
    std::string line = std::string(c.line) + "\r\n";
    EXPECT_EQ(dir.Read("twk.dt1"), line + "LAST\r\nPASS\r\n08:00:00\r\n" + line) << c.value;
    UserParameters read = ReadUserParameters(dos);
    EXPECT_EQ(read.first_name, c.read_back) << c.value;
    EXPECT_EQ(read.last_name, "LAST") << c.value;
    EXPECT_EQ(read.fifth, c.read_back) << c.value;
    WriteDialingDirectory(dos, std::vector<DirectoryEntry>{{"N", c.value, c.value, 5}});
    std::vector<DirectoryEntry> entries = ReadDialingDirectory(dos);
    // A phone or baud that split in two would shift the values after it and spill into a further
    // entry.
    ASSERT_EQ(entries.size(), 1u) << c.value;
    EXPECT_EQ(entries[0].phone, c.read_back) << c.value;
    EXPECT_EQ(entries[0].baud, c.read_back) << c.value;
  }
}

TEST(ConfigFilesTest, UserParametersAreWrittenForTheOwnerOnly) {
  ScratchDir dir;
  dir.Write("TWK.DT1", "old\r\n");
  // The file starts out readable by others, so the check for 0600 shows that replacing an existing
  // file narrows its mode, not just that a new one is created narrow.
  chmod(dir.PathOf("TWK.DT1").c_str(), 0644);
  Dos dos(dir.path());
  WriteUserParameters(dos, {"JOHN", "DOE", "SECRET", "08:00:00", "X"});
  EXPECT_EQ(dir.Read("TWK.DT1"), "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\nX\r\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.PathOf("TWK.DT1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The existing file keeps its name in capitals; no twk.dt1 appears beside it.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"TWK.DT1"});
}

TEST(ConfigFilesTest, AFailedWriteLeavesTheOldDirectory) {
  // A file size limit makes writes fail as a full disk does, for root too.
  ScratchDir dir;
  dir.Write("twk.dt2", "OLD\r\nP\r\n 5 \r\n2400\r\n");
  Dos dos(dir.path());
  // Each entry takes 27 + 3 + 5 + 3 = 38 bytes with its line ends, so 100 entries need 3800 bytes,
  // well over the limit of 1000 set below.
  std::vector<DirectoryEntry> many(100, DirectoryEntry{std::string(25, 'N'), "P", "1", 1});
  std::string error;
  {
    // The limit lives in its own block so that it is gone before the results are checked; the
    // message is carried out in error.
    test::FileSizeLimit limit(1000);
    error = FatalErrorOf([&] { WriteDialingDirectory(dos, many); }).message;
  }
  EXPECT_EQ(error, "Disk full");
  // Writing straight over the file would lose the old entry at the first byte, long before the
  // disk is full. The half-written new file must be gone as well.
  EXPECT_EQ(dir.Read("twk.dt2"), "OLD\r\nP\r\n 5 \r\n2400\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"twk.dt2"});
}

}  // namespace
}  // namespace twk
