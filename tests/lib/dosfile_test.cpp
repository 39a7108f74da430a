// SPDX-License-Identifier: MIT
#include "lib/dosfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "tests/support/test_pc.h"

namespace twk {
namespace {

using test::TestPc;

// A name ends at its NUL and matches whatever its case on disk. Empty names, wildcards and paths
// that lead out of the directory answer false.
TEST(FileExistsTest, AnswersForFilesThatCanBeOpened) {
  TestPc t;
  t.dir.Write("twk.dt1", "a\r\nb\r\n");
  EXPECT_TRUE(FileExists(t.pc, std::string("TWK.DT1\0", 8)));
  EXPECT_TRUE(FileExists(t.pc, "twk.dt1"));
  EXPECT_FALSE(FileExists(t.pc, std::string("\0", 1)));
  EXPECT_FALSE(FileExists(t.pc, "TWK.DT2"));
  EXPECT_FALSE(FileExists(t.pc, "*.DT1"));
  EXPECT_FALSE(FileExists(t.pc, "../twk.dt1"));
}

// The results follow DOS: 0 for a match, 2 when FindFirst finds nothing and 18 when FindNext has
// no more. An empty pattern gives -1 instead.
TEST(FindTest, SearchLoopAndItsResults) {
  TestPc t;
  t.dir.Write("system.usr", "12345");
  t.dir.Write("OTHER.USR", "");
  FindRecord record;
  EXPECT_EQ(FindFirst(t.pc, record, "", 0), -1);
  EXPECT_EQ(record.bytes, FindRecord{}.bytes);  // an empty pattern leaves the record alone
  EXPECT_EQ(FindFirst(t.pc, record, "*.none", 0), 2);
  std::vector<std::string> names;
  // FindNext gets no pattern, so the loop must hand on the same record that FindFirst filled.
  for (int rc = FindFirst(t.pc, record, std::string("*.usr\0", 6), 0); rc == 0;
       rc = FindNext(t.pc, record)) {
    names.push_back(FoundName(record));
    if (names.back() == "SYSTEM.USR") {
      EXPECT_EQ(FoundSize(record).Size(), 5);
      // 0x10 is the DOS directory bit.
      EXPECT_EQ(FoundAttr(record) & 0x10, 0);
    }
  }
  // The names come back in upper case and sorted, although system.usr was written first and in
  // lower case.
  EXPECT_EQ(names, (std::vector<std::string>{"OTHER.USR", "SYSTEM.USR"}));
  EXPECT_EQ(FindNext(t.pc, record), 18);
}

// The buffer must hold the longest 8.3 name, 8 + 1 + 3 = 12 characters, whatever the name found.
// "ABC.USR" would fit in 11, yet the call answers -1 and leaves the buffer alone. With room
// enough, it answers the length 7 and the rest stays blank.
TEST(FindTest, FoundNameNeedsATwelveCharacterBuffer) {
  FindRecord record;
  std::string name = "ABC.USR";
  std::copy(name.begin(), name.end(), record.bytes.begin() + find_record::kName);
  std::string small(11, ' ');
  EXPECT_EQ(FoundName(record, small), -1);
  EXPECT_EQ(small, std::string(11, ' '));
  std::string buffer(12, ' ');
  EXPECT_EQ(FoundName(record, buffer), 7);
  EXPECT_EQ(buffer, "ABC.USR     ");
}

TEST(FindTest, AccessorsUnpackTheRecord) {
  // A file of 131071 bytes (low half -1 as a signed word, high half 1) last written on
  // 12-21-1989 at 17:19:30 local time, as the directory search finds it.
  TestPc t;
  t.dir.Write("DATED.TXT", std::string(131071, 'x'));
  std::tm local{};
  local.tm_year = 1989 - 1900;
  local.tm_mon = 12 - 1;
  local.tm_mday = 21;
  local.tm_hour = 17;
  local.tm_min = 19;
  // DOS keeps seconds in steps of two, so an even value is needed to come back unchanged.
  local.tm_sec = 30;
  // Lets mktime work out whether daylight saving applied on that day; a fixed value could shift
  // the hour by one.
  local.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, t.dir.PathOf("DATED.TXT").c_str(), times, 0), 0);
  FindRecord record;
  ASSERT_EQ(FindFirst(t.pc, record, "DATED.TXT", 0), 0);
  FoundClock clock = FoundTime(record);
  EXPECT_EQ(clock.hour, 17);
  EXPECT_EQ(clock.minute, 19);
  EXPECT_EQ(clock.second, 30);
  FoundDay day = FoundDate(record);
  EXPECT_EQ(day.month, 12);
  EXPECT_EQ(day.day, 21);
  EXPECT_EQ(day.year, 1989);
  EXPECT_EQ(FoundSize(record).low, -1);
  EXPECT_EQ(FoundSize(record).high, 1);
  // The low half has to count as unsigned: 1 * 65536 + 65535 = 131071. Adding it as -1 would give
  // 65535.
  EXPECT_EQ(FoundSize(record).Size(), 131071);
}

// The editors work like routines on fixed-length strings: the text moves to the front, the answer
// is its new length, and the string's own size stays. What lies beyond the new length is not
// compared, so callers should cut the string there.
TEST(StringEditorTest, EditInPlaceAndAnswerTheNewLength) {
  struct Case {
    const char* what;
    std::string text;
    std::function<int(std::string&)> edit;
    int length;
    std::string kept;  // the first `length` characters afterwards
  };
  // In Trim's flags, 1 stands for the leading side and 2 for the trailing side, so 3 does both and
  // 0 neither. Bytes from 128 up must not be taken for negative values below a blank, or \xff
  // would be trimmed. RemoveRange uses the low byte of its bounds, so 0x1e9 to 0x1ea removes \xe9,
  // and a range with low above high removes nothing.
  const Case cases[] = {
      {"trim both", "  AB C  ", [](std::string& s) { return Trim(s, 3); }, 4, "AB C"},
      {"trim leading", "  AB C  ", [](std::string& s) { return Trim(s, 1); }, 6, "AB C  "},
      {"trim trailing", "  AB C  ", [](std::string& s) { return Trim(s, 2); }, 6, "  AB C"},
      {"trim flags 0", "  x ", [](std::string& s) { return Trim(s, 0); }, 4, "  x "},
      {"trim tabs only", "\t\t\t", [](std::string& s) { return Trim(s, 3); }, 0, ""},
      {"trim keeps 128-255",
       "\xff"
       "a\xff",
       [](std::string& s) { return Trim(s, 3); }, 3,
       "\xff"
       "a\xff"},
      {"trim empty", "", [](std::string& s) { return Trim(s, 3); }, 0, ""},
      {"remove commas", "A,,B,", [](std::string& s) { return RemoveChar(s, ","); }, 2, "AB"},
      {"remove nothing", "AB", [](std::string& s) { return RemoveChar(s, ""); }, 2, "AB"},
      {"remove digits", "A1B22C", [](std::string& s) { return RemoveRange(s, 48, 57); }, 3, "ABC"},
      {"range low > high", "A1", [](std::string& s) { return RemoveRange(s, 57, 48); }, 2, "A1"},
      {"range low bytes", "A\xe9", [](std::string& s) { return RemoveRange(s, 0x1e9, 0x1ea); }, 1,
       "A"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    int length = c.edit(text);
    EXPECT_EQ(length, c.length) << c.what;
    EXPECT_EQ(text.size(), c.text.size()) << c.what << ": the string keeps its length";
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), c.kept) << c.what;
  }
}

// "{" comes right after "z" in ASCII, so it catches a range that is one too wide; \x84 catches a
// change to letters outside ASCII.
TEST(StringEditorTest, CaseChangesOnlyAsciiLetters) {
  std::string text = "ab{}09\x84z";
  UpperCase(text);
  EXPECT_EQ(text, "AB{}09\x84Z");
  LowerCase(text);
  EXPECT_EQ(text, "ab{}09\x84z");
  std::string empty;
  UpperCase(empty);
  EXPECT_EQ(empty, "");
  // Trimmed takes off control characters along with blanks, here the \x01 at the end.
  EXPECT_EQ(Trimmed("  J. Doe \x01"), "J. Doe");
}

}  // namespace
}  // namespace twk
