// SPDX-License-Identifier: MIT
// Text that came from files, shown on every screen of the Viewer: control bytes are glyphs in
// their own cells, and long values stay in their columns.
//
// Each world is run twice, once with control bytes in every shown field and once as a twin whose
// control bytes are letters; screen for screen, only the cells of those bytes may differ, and
// they must hold the bytes themselves (the code page glyphs).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::Attr;
using test::FixtureSystem;
using test::TestPc;
using test::TextAt;

// The letter a control byte becomes in the twin.
char TwinOf(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < 32 ? static_cast<char>('a' + byte % 26) : c;
}

// The twin of a field, or of a whole text file when its line ends are to stay.
std::string Twin(std::string text, bool keep_line_ends = false) {
  for (char& c : text) {
    if (!keep_line_ends || (c != '\r' && c != '\n')) {
      c = TwinOf(c);
    }
  }
  return text;
}

// Checks that the hostile screen equals the twin's but for cells holding a control byte where
// the twin has its letter; answers how many such cells there are.
int GlyphCells(const Video& hostile, const Video& twin, const std::string& what) {
  int glyphs = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      auto h = static_cast<char>(hostile.CharAt(row, col));
      auto t = static_cast<char>(twin.CharAt(row, col));
      EXPECT_EQ(hostile.AttrAt(row, col), twin.AttrAt(row, col))
          << what << " at row " << row + 1 << ", column " << col + 1;
      if (h != t) {
        EXPECT_TRUE(static_cast<unsigned char>(h) < 32 && TwinOf(h) == t)
            << what << " at row " << row + 1 << ", column " << col + 1 << ": "
            << static_cast<int>(static_cast<unsigned char>(h)) << " against " << t;
        ++glyphs;
      }
    }
  }
  return glyphs;
}

// Every key script below, from the system list through every view that shows text from files.
const char* const kScripts[] = {
    "",
    "<Enter>",
    "<Enter>1<Enter>",
    "<Enter>2<Enter>",
    "<Enter>5<Enter>",
    "<Enter>5<Enter><Enter>",
    "<Enter>6<Enter>",
    "<Enter>6<Enter><Enter>",
    "<Enter>6<Enter><Enter><Down>",
    "<Enter>6<Enter><Enter><Esc>",
    "<Enter>7<Enter>",
};

// Runs every script in both worlds and compares the screens each leaves.
void CompareViews(TestPc& hostile, TestPc& twin) {
  for (const char* keys : kScripts) {
    test::RunUntilScriptEnds(hostile, keys);
    test::RunUntilScriptEnds(twin, keys);
    EXPECT_GT(GlyphCells(hostile.pc.video, twin.pc.video, keys), 0) << keys;
  }
}

// Bytes that a line of a text file can hold: all below 32 but line feed, carriage return and
// byte 26, which end a line or the file. 28-31 are the runtime's cursor movements.
const std::string kMovers = "\x1c\x1d\x1e\x1f";

std::string UserCapture(const std::string& name) {
  const std::string lines[] = {name,
                               "unused",
                               "unused",
                               "2",
                               "value 5",
                               std::string("4\x00\x01", 3) + kMovers,
                               "2\x02\x03" + kMovers,
                               "01-15-8\x04",  // the last connect date: before every file
                               "3\x05\x06" + kMovers,
                               "7\x07\x08" + kMovers,
                               "12-25-8\x09",
                               "12\x0b" + kMovers,
                               "45\x0c" + kMovers};
  std::string out;
  for (const std::string& line : lines) {
    out += line + "\r\n";
  }
  return out;
}

std::string FileLine(const std::string& name, const std::string& size, const std::string& date,
                     const std::string& text) {
  return name + std::string(14 - name.size(), ' ') + size + "  " + date + "  " + text + "\r\n";
}

std::string MessageCapture() {
  const std::string separator = std::string(79, ' ') + "\r\n";
  std::string out;
  for (const char* number : {"00\x0e\x0f"
                             "01",
                             "00\x10\x11"
                             "02"}) {
    out += std::string("Date: 01-15-9\x12 (10:00)  Number: ") + number + "\r\n" + "To: JO\x13N D" +
           kMovers + "E  Refer#: NONE\r\n" + "From: SY\x14OP" + kMovers + "   Read: NO\r\n" +
           "Subj: Hel\x15o" + kMovers + "     Status: PUBLIC\r\n" + separator;
    for (int line = 1; line <= 16; ++line) {
      out += "Text " + std::to_string(line) + " \x16\x17\x18\x19\x1b" + kMovers + " end\r\n";
    }
  }
  return out;
}

void WriteCaptures(TestPc& t, bool hostile) {
  auto maybe = [hostile](const std::string& text) { return hostile ? text : Twin(text, true); };
  t.dir.Write("twk.dt1", "JOHN\r\nDOE\r\n");
  t.dir.Write("HOSTILE.USR", maybe(UserCapture("HOST\x01\x02" + kMovers + "ILE BBS")));
  t.dir.Write("HOSTILE.FLS", maybe(FileLine("A\x03"
                                            "ONE.Z\x04P",
                                            "1\x05" + kMovers + "0", "01-02-9\x06",
                                            "First \x07\x08\x09\x0b\x0c" + kMovers + " file") +
                                   FileLine("B\x03TWO.Z\x04P", "2\x05" + kMovers + "0",
                                            "01-03-9\x06", "Second " + kMovers + " file")));
  t.dir.Write("HOSTILE.MSG", maybe(MessageCapture()));
}

TEST(FileTextTest, ControlBytesFromCapturesAreGlyphsOnEveryScreen) {
  TestPc hostile, twin;
  WriteCaptures(hostile, true);
  WriteCaptures(twin, false);
  // The import screen as the import leaves it, then every view of the database it wrote.
  for (TestPc* t : {&hostile, &twin}) {
    Viewer viewer(t->pc);
    t->pc.console.Color(12, 0);
    DrawImportScreen(viewer);
    ASSERT_EQ(FindFirst(t->pc, viewer.find, "*.usr", 0), 0);
    ImportCaptures(viewer);
  }
  EXPECT_GT(GlyphCells(hostile.pc.video, twin.pc.video, "import"), 0);
  EXPECT_EQ(TextAt(hostile.pc.video, 12, 14, 17), "HOST☺☻∟↔▲▼ILE BBS");
  CompareViews(hostile, twin);
  test::RunUntilScriptEnds(hostile, "");
  EXPECT_EQ(TextAt(hostile.pc.video, 8, 4, 38), " HOST☺☻∟↔▲▼ILE BBS          01-15-8♦ ║");
}

// Record files hold any byte, line ends and byte 26 too.
FixtureSystem RecordSystem(bool hostile) {
  auto maybe = [hostile](std::string text) { return hostile ? text : Twin(text); };
  const std::string line_ends = std::string("\x0a\x0d\x1a") + kMovers;
  FixtureSystem s;
  s.name = maybe("RECORDSX\x01" + kMovers + " BBS");  // a text file's line: no line ends
  s.last_connect = "01-15-89";
  s.files = {{maybe("F" + line_ends + "LE  ZIP"), maybe("1\x0a\x0d" + kMovers), "900101",
              maybe("Description " + line_ends + " end")}};
  s.messages = test::NumberedMessages(2);
  for (test::FixtureMessage& m : s.messages) {
    m.date = "01-15-90";
    m.number = maybe("0\x0a\x0d\x1a" + m.number);
    m.from = maybe("SY" + line_ends + "P");
    m.to = maybe("JO" + line_ends + "E");
    m.subject = maybe("Sub" + line_ends + "ct");
    m.text = std::vector<std::string>(15, maybe("Line " + line_ends + " end"));
  }
  return s;
}

TEST(FileTextTest, LineEndBytesFromRecordsAreGlyphsOnEveryScreen) {
  TestPc hostile, twin;
  for (TestPc* t : {&hostile, &twin}) {
    test::WriteUser(*t);
    test::WriteSystem(t->pc.dos, RecordSystem(t == &hostile));
  }
  CompareViews(hostile, twin);
  test::RunUntilScriptEnds(hostile, "<Enter>2<Enter>");
  EXPECT_EQ(TextAt(hostile.pc.video, 11, 16, 20), "Description ◙♪→∟↔▲▼ ");
}

TEST(FileTextTest, LongNamesAndDatesStayInTheirColumns) {
  TestPc t;
  test::WriteUser(t);
  FixtureSystem temple;
  temple.name = "TEMPLEOF the Screaming Electron BBS";  // 35 characters
  temple.last_connect = "12-25-1988AB";
  test::WriteSystem(t.pc.dos, temple);
  FixtureSystem huge;
  huge.name = "ZZ" + std::string(250, 'Z');
  test::WriteSystem(t.pc.dos, huge);
  FixtureSystem last;
  last.name = "~LAST";
  test::WriteSystem(t.pc.dos, last);
  test::RunUntilScriptEnds(t, "");
  const Video& v = t.pc.video;
  EXPECT_EQ(TextAt(v, 8, 3, 39), "║ TEMPLEOF the Screaming Elec12-25-19 ║");
  EXPECT_EQ(TextAt(v, 9, 3, 39), "║ ZZZZZZZZZZZZZZZZZZZZZZZZZZZ01-15-89 ║");
  EXPECT_EQ(TextAt(v, 10, 3, 39), "║ ~LAST                      01-15-89 ║");
  EXPECT_EQ(TextAt(v, 11, 3, 39), "║                                     ║");
  test::RunUntilScriptEnds(t, "<Down>");  // the bar leaves the first entry as it found it
  EXPECT_EQ(TextAt(v, 8, 3, 39), "║ TEMPLEOF the Screaming Elec12-25-19 ║");
  EXPECT_EQ(TextAt(v, 9, 3, 39), "║ ZZZZZZZZZZZZZZZZZZZZZZZZZZZ01-15-89 ║");
  // The reader's title keeps the message number inside the frame.
  huge.messages = test::NumberedMessages(1);
  test::WriteSystem(t.pc.dos, huge);
  test::RunUntilScriptEnds(t, "<Down><Enter>6<Enter><Enter>");
  std::string title = TextAt(v, 7, 1, 80);
  EXPECT_EQ(title.find("╔[ ZZZ"), 0u) << title;
  EXPECT_NE(title.find("ZZZ Message #1 ]════╗"), std::string::npos) << title;
  EXPECT_EQ(TextAt(v, 8, 1, 80), std::string(80, ' '));
}

}  // namespace
}  // namespace twk
