// SPDX-License-Identifier: MIT
// What a board holds is known again by conference, number, date and sender, however large the
// board: its index is read in stretches by several helpers at once.

#include "import/stored_messages.h"

#include <gtest/gtest.h>

#include "formats/system_db.h"
#include "platform/dos_files.h"
#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

MessageHeader Header(std::int64_t number, int conference, std::string from = "ADA QUILL") {
  return {std::to_string(number), "12-20-26", "ALL", std::move(from), "A note", conference};
}

TEST(StoredMessagesTest, ABoardOfManyMessagesKnowsEachOfThem) {
  constexpr std::int64_t kCount = 150001;  // three stretches, the last one record longer
  test::ScratchDir dir;
  Dos dos(dir.path());
  RecordFile index = dos.OpenRecords("BIG.003", kMessageRecordLength);
  RecordFile text = dos.OpenRecords("BIG.004", kTextRecordLength);
  {
    RecordWriter index_out(index, 1);
    RecordWriter text_out(text, 1);
    for (std::int64_t n = 1; n <= kCount; ++n) {
      MessageHeader m = Header(n, static_cast<int>(n % 3));
      PutMessageRecord(index_out.Next().data(), m.number, n, m.date, m.subject, m.to, m.from);
      PutTextRecord(
          text_out.Next().data(),
          "Conf: Part " + std::to_string(m.conference) + " (" + std::to_string(m.conference) + ")",
          0);
    }
    index_out.Flush();
    text_out.Flush();
  }
  StoredMessages stored(index, text, kCount);
  for (std::int64_t n : {std::int64_t{1}, std::int64_t{50000}, std::int64_t{50001}, kCount}) {
    EXPECT_TRUE(stored.Seen(Header(n, static_cast<int>(n % 3)))) << n;
    EXPECT_FALSE(stored.Seen(Header(n, static_cast<int>((n + 1) % 3)))) << n << ", elsewhere";
    EXPECT_FALSE(stored.Seen(Header(n, static_cast<int>(n % 3), "EZRA MUNDELL"))) << n;
  }
  // A message not stored is new once; the same again in the same import is not.
  EXPECT_FALSE(stored.Seen(Header(kCount + 1, 0)));
  EXPECT_TRUE(stored.Seen(Header(kCount + 1, 0)));
  // Only the records the counter covers are stored messages.
  StoredMessages fewer(index, text, 100);
  EXPECT_FALSE(fewer.Seen(Header(101, 101 % 3)));
}

}  // namespace
}  // namespace twk

namespace twk {
namespace {

// The set of what an import has taken grows past its first room and still knows each key once.
TEST(StoredMessagesTest, TakenMessagesKnowEachKeyOnceAcrossGrowth) {
  TakenMessages taken;
  for (int pass = 0; pass < 2; ++pass) {
    for (int n = 0; n < 5000; ++n) {
      std::string key = "message " + std::to_string(n);
      EXPECT_EQ(taken.Take(key), pass == 0) << key;
    }
  }
  EXPECT_TRUE(taken.Take(""));
  EXPECT_FALSE(taken.Take(""));
}

}  // namespace
}  // namespace twk
