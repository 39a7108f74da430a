// SPDX-License-Identifier: MIT
#include "formats/system_db.h"

#include <gtest/gtest.h>

#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

// A link is stored as an 8-byte IEEE double with its low byte first. 11 is 1.375 times 2 to the
// 3rd, which gives 0x4026 followed by zeros, so the bytes 26 40 come last. The explicit length 8
// is needed because the literals start with NUL bytes.
TEST(SystemDbTest, LinksAreLittleEndianDoubles) {
  EXPECT_EQ(EncodeLink(0), std::string(8, '\0'));
  EXPECT_EQ(EncodeLink(1), std::string("\0\0\0\0\0\0\xf0\x3f", 8));
  EXPECT_EQ(EncodeLink(11), std::string("\0\0\0\0\0\0\x26\x40", 8));
  for (std::int64_t n : {1, 2, 12, 1000000, 123456789}) {
    EXPECT_EQ(DecodeLink(EncodeLink(n)), n);
  }
  // Values that can't be a record number decode to 0, the link that ends a chain: negative ones,
  // NaN, and strings shorter than 8 bytes.
  EXPECT_EQ(DecodeLink(EncodeLink(-4)), 0);
  EXPECT_EQ(DecodeLink(std::string(8, '\xff')), 0);  // NaN
  EXPECT_EQ(DecodeLink("abc"), 0);
}

// Fields lie at fixed offsets with no separators. In a file record, 11 characters of name, 7 of
// size and 6 of date make the 24 compared. A message has its number at 0, link at 6, date at 14
// and addressee at 45. A text record is 80 characters and an 8-byte link.
TEST(SystemDbTest, RecordsHaveTheirExactLayouts) {
  FileRecord file{"ABC     ZIP", "  12345", "890105", "A description"};
  std::string bytes = file.Encode();
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes.substr(0, 24), "ABC     ZIP  12345890105");
  EXPECT_EQ(FileRecord::Decode(bytes).description, Fixed("A description", 47));
  MessageRecord message{"123", 11, "01-05-89", "Subject", "JOHN DOE", "SYSOP"};
  bytes = message.Encode();
  ASSERT_EQ(bytes.size(), 86u);
  EXPECT_EQ(bytes.substr(0, 6), "123   ");
  EXPECT_EQ(bytes.substr(6, 8), EncodeLink(11));
  EXPECT_EQ(bytes.substr(14, 8), "01-05-89");
  EXPECT_EQ(bytes.substr(45, 20), Fixed("JOHN DOE", 20));
  EXPECT_EQ(MessageRecord::Decode(bytes).from, Fixed("SYSOP", 20));
  EXPECT_EQ(MessageRecord::Decode(bytes).text_link, 11);
  TextRecord text{"hello", 12};
  EXPECT_EQ(text.Encode().size(), 88u);
  EXPECT_EQ(TextRecord::Decode(text.Encode()).next, 12);
  // A record cut short is padded with blanks instead of being refused.
  EXPECT_EQ(TextRecord::Decode("short").text, Fixed("short", 80));
}

TEST(SystemDbTest, SystemFileReadsByLines) {
  test::ScratchDir dir;
  dir.Write("KEY.001", "My BBS, Inc.\r\n01-05-89\r\n 3 \r\n 12 \r\n 0 \r\n");
  Dos dos(dir.path());
  SystemFile file = ReadSystemFile(dos, "key.001");
  EXPECT_EQ(file.Line(1), "My BBS, Inc.");
  EXPECT_EQ(file.MessageCount(), 3);
  EXPECT_EQ(file.TextLineCount(), 12);
  EXPECT_EQ(file.NextFileRecord(), 0);
  EXPECT_EQ(file.Line(13), "");
  // Line gives a reference, so assigning to it changes what WriteSystemFile stores. Lines count
  // from 1. Five lines were read, yet 13 are written, the absent ones as empty lines.
  file.Line(5) = NumericText(7);
  WriteSystemFile(dos, "KEY.001", file);
  EXPECT_EQ(dir.Read("KEY.001"),
            "My BBS, Inc.\r\n01-05-89\r\n 3 \r\n 12 \r\n 7 \r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  // The number has a blank or a minus sign in front and a blank behind, as BASIC prints it.
  EXPECT_EQ(NumericText(0), " 0 ");
  EXPECT_EQ(NumericText(-5), "-5 ");
  EXPECT_EQ(YearMonthDay("01-15-89"), "890115");
  EXPECT_EQ(YearMonthDay(""), "");
}

}  // namespace
}  // namespace twk
