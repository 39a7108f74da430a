// SPDX-License-Identifier: MIT
#include "formats/capture.h"

#include <gtest/gtest.h>

#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

// A file capture line in the dialer's columns: name from 1, size 15-21, date 24-31, text from 34.
std::string FileLine(std::string name, std::string size, std::string date, std::string text) {
  name.resize(14, ' ');
  size.insert(0, 7 - std::min<std::size_t>(7, size.size()), ' ');
  return name + size + "  " + date + "  " + text;
}

TEST(FileCaptureTest, LinesBecomeRecordFields) {
  struct Case {
    std::string line;
    std::string name, size, date, description;
  };
  const Case cases[] = {
      {FileLine("ARCHIVE.ZIP", "12345", "01-05-89", "A description"), "ARCHIVE ZIP", "  12345",
       "890105", "A description"},
      {FileLine("LONGNAMEX.TXT", "7", "12-25-88", ""), "LONGNAMETXT", "      7", "881225", ""},
      // A one-letter extension takes the blanks after it.
      {FileLine("ABC.Z", "1", "02-03-90", "x"), "ABC     Z  ", "      1", "900203", "x"},
      // No dot at all: the dot is taken to stand in column 8.
      {FileLine("READMEFILE", "10", "03-04-91", "no dot here"), "READMEF LE ", "     10", "910304",
       "no dot here"},
      // The first dot of the line may lie in the description.
      {FileLine("README", "10", "03-04-91", "Read me. Now"), "README   No", "     10", "910304",
       "Read me. Now"},
      {".PROFILE", "        PRO", "", "", ""},
      // A short line gives short fields, padded; the date is built from what there is.
      {"X.Y", "X       Y  ", "", "", ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFG IJK", "OPQRSTU", "XY", ""},
      {std::string(25, 'a') + "12", "aaaaaaa aaa", "aaaaaaa", "aa2", ""},
      // Bytes that are not text are kept as they are.
      {std::string("\x01\xff.\x80\x1a\x00", 6), std::string("\x01\xff      \x80\x1a\x00", 11), "",
       "", ""},
      {FileLine("LONG.TXT", "1", "01-01-90", std::string(50, 'd')), "LONG    TXT", "      1",
       "900101", std::string(47, 'd')},
  };
  for (const Case& c : cases) {
    FileRecord r = FileRecordOf(c.line);
    EXPECT_EQ(r.name, c.name) << c.line;
    EXPECT_EQ(FileNameOf(c.line), c.name) << c.line;
    EXPECT_EQ(r.size, Fixed(c.size, 7)) << c.line;
    EXPECT_EQ(r.date, Fixed(c.date, 6)) << c.line;
    EXPECT_EQ(r.description, Fixed(c.description, 47)) << c.line;
    EXPECT_TRUE(IsFileLine(c.line)) << c.line;
    std::string put(kFileRecordLength, '\0');
    PutFileRecordOf(put.data(), r.name, c.line);
    EXPECT_EQ(put, r.Encode()) << c.line;
  }
}

// The capture as the import reads it, each line in pieces no longer than the read block, gives
// what the same lines held whole give.
TEST(FileCaptureTest, LinesOfAnyLengthGiveWhatTheWholeLineGives) {
  constexpr std::size_t kBlock = TextIn::kBlockSize;
  constexpr std::size_t kText = 33;  // where the description begins in a line
  const std::string lines[] = {
      FileLine("ARCHIVE.ZIP", "12345", "01-05-89", "A description"),
      // The first dot far beyond the first block, and where a block ends right after it, in it,
      // or in its extension.
      FileLine("HUGE", "1", "01-01-90", std::string(kBlock + 100, 'd') + ".EXT rest"),
      FileLine("EDGE", "2", "02-02-90", std::string(kBlock - kText - 1, 'e') + ".XYZ"),
      FileLine("EDGE", "3", "02-02-90", std::string(kBlock - kText - 2, 'e') + ".XYZ"),
      FileLine("EDGE", "4", "02-02-90", std::string(2 * kBlock - kText - 2, 'e') + ".XY"),
      FileLine("EDGE", "5", "02-02-90", std::string(2 * kBlock - kText - 1, 'e') + "."),
      FileLine("NAME.TXT", "6", "03-03-90", std::string(3 * kBlock, 'n')),
      std::string(kBlock + 5, 'N'),                         // no dot at all
      std::string(20, ' ') + std::string(2 * kBlock, 'c'),  // a long continuation line
      "",
      " ",
      "LAST.ZIP",
  };
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line + "\r\n";
  }
  test::ScratchDir dir;
  dir.Write("KEY.FLS", bytes);
  Dos dos(dir.path());
  FileCapture capture(dos.OpenInput("KEY.FLS"));
  FileCaptureLine line;
  std::int64_t offset = 0;
  for (const std::string& whole : lines) {
    const std::string what = whole.substr(0, 20) + "... of " + std::to_string(whole.size());
    ASSERT_TRUE(capture.Next(line)) << what;
    EXPECT_EQ(line.offset, offset) << what;
    EXPECT_EQ(line.counted, IsCountedLine(whole)) << what;
    EXPECT_EQ(line.file_line, IsFileLine(whole)) << what;
    if (line.file_line) {
      EXPECT_EQ(line.Name(), FileNameOf(whole)) << what;
      std::string put(kFileRecordLength, '\0');
      capture.PutRecordAt(put.data(), line.offset, line.Name());
      EXPECT_EQ(put, FileRecordOf(whole).Encode()) << what;
    }
    offset += static_cast<std::int64_t>(whole.size() + 2);
  }
  EXPECT_FALSE(capture.Next(line));
}

TEST(FileCaptureTest, EmptyBlankAndContinuationLines) {
  struct Case {
    std::string line;
    bool counted, file;
  };
  const Case cases[] = {
      {"", false, false},
      {" ", false, false},
      {"  ", true, true},
      {std::string(20, ' ') + "continued description", true, false},
      {std::string(20, ' '), true, false},
      {std::string(19, ' ') + "x", true, true},
      {"Files in area 1", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCountedLine(c.line), c.counted) << '"' << c.line << '"';
    EXPECT_EQ(IsFileLine(c.line), c.file) << '"' << c.line << '"';
  }
}

TEST(UserCaptureTest, ReadsThirteenLinesAndTheMessageCount) {
  test::ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 15; ++i) {
    text += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  }
  dir.Write("KEY.USR", text);
  dir.Write("SHORT.USR", "one\rtwo\r\nthree\x1a four\r\n");
  Dos dos(dir.path());
  UserCapture user = ReadUserCapture(dos, "key.usr");
  ASSERT_TRUE(user.Complete());
  EXPECT_EQ(user.Line(13), "line 13");
  UserCapture shorter = ReadUserCapture(dos, "SHORT.USR");
  EXPECT_FALSE(shorter.Complete());
  EXPECT_EQ(shorter.lines, (std::vector<std::string>{"one", "two", "three"}));

  struct Case {
    const char* line;
    std::int64_t count;
  };
  const Case counts[] = {{"None", 0}, {"0", 0},     {"12", 12},
                         {"  7", 7},  {"none", 0},  {"None ", 0},
                         {"x5", 0},   {"3 new", 3}, {"1e30", 9000000000000000}};
  for (const Case& c : counts) {
    EXPECT_EQ(NewMessageCount(c.line), c.count) << c.line;
  }
}

TEST(HeaderBlockTest, FieldsFollowTheFirstOccurrenceOfTheirKeyword) {
  struct Case {
    std::vector<std::string> lines;
    MessageHeader fields;  // number, date, to, from, subject
  };
  const std::string date_line = "Date: 01-05-89 (12:00)   Number: 123456";
  const Case cases[] = {
      {{date_line, "To: JOHN DOE             Refer#: NONE", "From: SYSOP                Read: NO",
        "Subj: Welcome aboard!          Status: PUBLIC"},
       {"123456", "01-05-89", "JOHN DOE            ", "SYSOP               ",
        "Welcome aboard!        "}},
      // A keyword and its field may run across two header lines, which are joined end to end.
      {{"Date: 01-05", "-89 Fr", "om: SYS", "OP  To: ME  Subj: short"},
       {"1-05-8", "01-05-89", "ME  Subj: short", "SYSOP  To: ME  Subj:", "short"}},
      // Only the first occurrence counts, and keywords are case-sensitive.
      {{"Date: 11-11-11 date: 22-22-22 Date: 33-33-33"},
       {"1-11-1", "11-11-11", "e: 11-11-11 date: 22", " 11-11-11 date: 22-2",
        " 11-11-11 date: 22-22-2"}},
      // A missing keyword takes the characters from the position of its length.
      {{"From: ABC"}, {"BC", " ABC", "m: ABC", "ABC", " ABC"}},
      {{""}, {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    HeaderBlock block;
    for (const std::string& line : c.lines) {
      block.Append(line);
    }
    MessageHeader h = block.Fields();
    EXPECT_EQ(h.number, c.fields.number) << c.lines[0];
    EXPECT_EQ(h.date, c.fields.date) << c.lines[0];
    EXPECT_EQ(h.to, c.fields.to) << c.lines[0];
    EXPECT_EQ(h.from, c.fields.from) << c.lines[0];
    EXPECT_EQ(h.subject, c.fields.subject) << c.lines[0];
  }
}

TEST(HeaderBlockTest, AHugeHeaderKeepsOnlyWhatTheFieldsNeed) {
  HeaderBlock block;
  block.Append("Date: 01-05-89");
  for (int i = 0; i < 1000; ++i) {
    block.Append(std::string(1000, 'x'));
  }
  block.Append("To: FAR AWAY");
  MessageHeader h = block.Fields();
  EXPECT_EQ(h.date, "01-05-89");
  EXPECT_EQ(h.to, "FAR AWAY");
  EXPECT_EQ(h.from, " 01-05-89" + std::string(11, 'x'));  // "From: " is missing
}

// The messages of a capture as one text: a header as [number|date|to|from|subject], then its
// text lines.
std::string Messages(std::string_view capture) {
  test::ScratchDir dir;
  dir.Write("KEY.MSG", capture);
  Dos dos(dir.path());
  MessageCapture messages(dos.OpenInput("KEY.MSG"));
  std::string out;
  while (auto h = messages.NextMessage()) {
    out += "[" + h->number + "|" + h->date + "|" + h->to + "|" + h->from + "|" + h->subject + "]";
    while (auto line = messages.NextText()) {
      out += "(" + std::string(*line) + ")";
    }
  }
  return out;
}

TEST(MessageCaptureTest, HeadersAndTextLines) {
  const std::string sep = std::string(79, ' ') + "\r\n";
  struct Case {
    const char* what;
    std::string capture;
    std::string messages;
  };
  const Case cases[] = {
      {"banner skipped, two messages",
       "Welcome to the BBS\r\nPress Enter\r\nDate: 01-05-89 Number: 1\r\nTo: A\r\n" + sep +
           "hello\r\n\r\nbye\r\nDate: 02-06-90 Number: 2\r\n" + sep + "second\r\n",
       "[1To: A|01-05-89|A| 01-05-89 Number: 1T| 01-05-89 Number: 1To: ](hello)()(bye)"
       "[2|02-06-90|e: 02-06-90 Number: | 02-06-90 Number: 2| 02-06-90 Number: 2](second)"},
      {"the first header may begin with any keyword; later ones only with Date: ",
       "Subj: S\r\n" + sep + "text From: X\r\nNumber: 5\r\n",
       "[| S|j: S| S|S](text From: X)(Number: 5)"},
      {"a text line holding Date:  begins the next header, even at once",
       "Date: 1\r\n" + sep + "Date: 2\r\n" + sep + "x Date: 3\n" + sep,
       "[|1|e: 1| 1| 1][|2|e: 2| 2| 2][ 3|3|ate: 3|e: 3|e: 3]"},
      {"a header ending with the capture", "Date: 01-05-89\r\nTo: ME",
       "[1-05-8|01-05-89|ME| 01-05-89To: ME| 01-05-89To: ME]"},
      {"a header line of 78 or 80 blanks is no separator",
       "Date: 9\r\n" + std::string(78, ' ') + "\r\n" + std::string(80, ' ') + "\r\n" + sep + "t\r",
       "[      |9       |e: 9                | 9                  | 9" + std::string(21, ' ') +
           "](t)"},
      {"no header at all", "just\r\nlines\r\n", ""},
      {"lone CR and LF end lines; byte 26 ends the capture",
       "Date: 1\r" + sep.substr(0, 79) + "\na\rb\nc\x1a" + "d\r\n", "[|1|e: 1| 1| 1](a)(b)(c)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Messages(c.capture), c.messages) << c.what;
  }
}

// Lines longer than the read block come in pieces: keywords across the end of a block are found,
// a header line is joined whole, and a text line keeps its first 80 characters.
TEST(MessageCaptureTest, LinesOfAnyLengthAsWhenHeldWhole) {
  constexpr std::size_t kBlock = TextIn::kBlockSize;
  const std::string sep = std::string(79, ' ') + "\r\n";
  const std::string far(2 * kBlock, 'f');
  const std::string capture =
      std::string(2 * kBlock - 2, 'f') + "Subj: \r\n" +            // begins the first header
      "To: FAR" + far + "From: AWAY\r\n" + sep +                   // one header line in pieces
      std::string(kBlock - 3, 't') + "Date: 03-03-90\r\n" + sep +  // a header at once
      std::string(kBlock + 10, 'x') + "\r\nshort\r\n";
  EXPECT_EQ(Messages(capture), "[ffffff|ffffffff|FAR" + std::string(17, 'f') + "|AWAY|To: FAR" +
                                   std::string(16, 'f') + "][tttttt|03-03-90|" +
                                   std::string(20, 't') + "|" + std::string(20, 't') + "|" +
                                   std::string(23, 't') + "](" + std::string(80, 'x') + ")(short)");
}

TEST(MessageCaptureTest, UnreadTextLinesAreSkipped) {
  test::ScratchDir dir;
  dir.Write("KEY.MSG", "Date: 1\r\n" + std::string(79, ' ') + "\r\na\r\nb\r\nDate: 2\r\n");
  Dos dos(dir.path());
  MessageCapture messages(dos.OpenInput("KEY.MSG"));
  ASSERT_TRUE(messages.NextMessage());
  auto second = messages.NextMessage();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->date, "2");
  EXPECT_FALSE(messages.NextText());
  EXPECT_FALSE(messages.NextMessage());
}

}  // namespace
}  // namespace twk
