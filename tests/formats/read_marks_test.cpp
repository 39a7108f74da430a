// SPDX-License-Identifier: MIT
#include "formats/read_marks.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

// Record n is bit (n - 1) % 8 of byte (n - 1) / 8 after TWKREAD1: record 1 gives 0x01, record 10
// gives 0x02 in the second byte.
TEST(ReadMarksFormatTest, OneBitPerRecordFromTheLowestBitOfTheFirstByte) {
  ReadMarks marks;
  EXPECT_TRUE(marks.Mark(1));
  EXPECT_FALSE(marks.Mark(1));  // read already
  EXPECT_TRUE(marks.Mark(10));
  EXPECT_FALSE(marks.Mark(0));
  EXPECT_EQ(marks.Encode(), std::string("TWKREAD1\x01\x02", 10));
  ReadMarks back = ReadMarks::Decode(marks.Encode());
  for (std::int64_t n : {-1, 0, 2, 9, 11, 17, 1000000}) {
    EXPECT_FALSE(back.IsRead(n)) << n;
  }
  EXPECT_TRUE(back.IsRead(1));
  EXPECT_TRUE(back.IsRead(10));
  EXPECT_FALSE(back.changed());
}

TEST(ReadMarksFormatTest, TheReadAmongTheFirstRecordsOnly) {
  ReadMarks marks;
  for (std::int64_t n : {1, 8, 9, 16, 17, 40}) {
    marks.Mark(n);
  }
  // Counts on both sides of a byte's end: 7 takes in record 1 alone, 8 also the first byte's last
  // bit; 99, past the last mark, still gives 6.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 0}, {-3, 0}, {1, 1}, {7, 1}, {8, 2}, {9, 3}, {16, 4}, {17, 5}, {39, 5}, {40, 6}, {99, 6}};
  for (const auto& [count, read] : cases) {
    EXPECT_EQ(marks.ReadAmong(count), read) << count;
  }
}

TEST(ReadMarksFormatTest, BytesOfAnotherFileReadAsNoMarks) {
  // A start one byte short or in lower case gives no marks, whatever bytes come after it.
  for (std::string_view bytes : {std::string_view(""), std::string_view("TWKREAD"),
                                 std::string_view("twkread1\xFF"), std::string_view("\xFF\xFF")}) {
    EXPECT_EQ(ReadMarks::Decode(bytes).ReadAmong(16), 0) << bytes;
  }
}

}  // namespace
}  // namespace twk
