// SPDX-License-Identifier: MIT
#include "formats/system_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "platform/headless/scratch_dir.h"
#include "platform/runtime_error.h"

namespace twk {
namespace {

// The record numbers ForEachStored hands over, and the numbers its bytes hold.
struct Stored {
  std::vector<std::int64_t> numbers;
  std::vector<std::int64_t> in_bytes;
};
Stored StoredRecords(const MessageIndex& index, std::int64_t count) {
  Stored stored;
  index.ForEachStored(count, [&](std::int64_t n, std::string_view bytes) {
    stored.numbers.push_back(n);
    stored.in_bytes.push_back(bytes.size() == kMessageRecordLength
                                  ? std::stoll(std::string(message_record::kNumber.In(bytes)))
                                  : -1);
  });
  return stored;
}

std::string MessageIndexOf(std::int64_t records) {
  std::string bytes;
  for (std::int64_t n = 1; n <= records; ++n) {
    bytes += MessageRecord{std::to_string(n), n, "01-01-89", "s", "t", "f"}.Encode();
  }
  return bytes;
}

TEST(SystemRecordsTest, MissingFilesHoldNoRecordAndAreNotCreated) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  SystemRecords records(dos, "KEY");
  const FileIndex files = records.OpenFileIndex();
  const MessageIndex messages = records.OpenMessageIndex();
  EXPECT_FALSE(files.present());
  EXPECT_FALSE(messages.present());
  EXPECT_EQ(files.Count(), 0);
  EXPECT_EQ(StoredRecords(messages, 10).numbers, std::vector<std::int64_t>{});
  EXPECT_EQ(records.MessageText(1), std::vector<std::string>{});
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});

  // One that is there but cannot be read is no empty file.
  std::filesystem::create_directory(dir.PathOf("KEY.003"));
  try {
    records.OpenMessageIndex();
    ADD_FAILURE() << "a directory was read as a message index";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.cause(), ErrorCause::kFileAccess);
    EXPECT_EQ(error.file(), "KEY.003");
  }
}

// The count asks for more or fewer records than the file holds, across the runs of the read
// (1524 message records a run) and with a partial record at the end.
TEST(SystemRecordsTest, TheIndexGivesTheWholeRecordsItHoldsUpToTheCount) {
  struct Case {
    std::int64_t records;  // whole records in the file, and half a record after them
    std::int64_t count;
    std::int64_t expected;
  };
  const Case cases[] = {
      {3, 10, 3}, {3, 2, 2}, {3, 0, 0}, {1524, 5000, 1524}, {1530, 1526, 1526}, {3100, 9999, 3100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.records << " records, count " << c.count);
    test::ScratchDir dir;
    dir.Write("KEY.003", MessageIndexOf(c.records) + std::string(kMessageRecordLength / 2, 'x'));
    Dos dos(dir.path());
    const MessageIndex index = SystemRecords(dos, "KEY").OpenMessageIndex();
    ASSERT_TRUE(index.present());
    EXPECT_EQ(index.Count(), c.records);
    std::vector<std::int64_t> expected(static_cast<std::size_t>(c.expected));
    std::iota(expected.begin(), expected.end(), 1);
    Stored stored = StoredRecords(index, c.count);
    EXPECT_EQ(stored.numbers, expected);
    EXPECT_EQ(stored.in_bytes, expected);
    EXPECT_EQ(index.Get(c.records).number, Fixed(std::to_string(c.records), 6));
    EXPECT_EQ(index.Get(c.records).text_link, c.records);
    // The partial record and the records beyond read as blank ones.
    for (std::int64_t n : {c.records + 1, c.records + 2, std::int64_t{0}}) {
      MessageRecord blank = index.Get(n);
      EXPECT_EQ(blank.number, Fixed("", 6)) << n;
      EXPECT_EQ(blank.text_link, 0) << n;
      EXPECT_EQ(blank.from, Fixed("", 20)) << n;
    }
  }
  test::ScratchDir dir;
  dir.Write("KEY.002", FileRecord{"ABC     ZIP", "    100", "890115", "A file"}.Encode() + "short");
  Dos dos(dir.path());
  const FileIndex files = SystemRecords(dos, "KEY").OpenFileIndex();
  EXPECT_EQ(files.Count(), 1);
  EXPECT_EQ(files.Get(1).description, Fixed("A file", 47));
  EXPECT_EQ(files.Get(2).name, Fixed("", 11));
}

// The chain ends at a link of 0, at a record the file does not hold whole, and at a record
// already read.
TEST(SystemRecordsTest, ADamagedTextChainEndsSafely) {
  struct Case {
    const char* name;
    std::int64_t link;
    std::vector<TextRecord> records;
    std::string tail;  // bytes after the whole records
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"whole", 2, {{"zero", 0}, {"one", 3}, {"two", 0}}, "", {"one", "two"}},
      {"link 0", 0, {{"one", 0}}, "", {}},
      {"link beyond the end", 5, {{"one", 0}}, "", {}},
      {"next link beyond the end", 1, {{"one", 2}, {"two", 9}}, "", {"one", "two"}},
      {"next link to a partial record", 1, {{"one", 2}}, "two", {"one"}},
      {"a loop back", 1, {{"one", 2}, {"two", 3}, {"three", 1}}, "", {"one", "two", "three"}},
      {"a loop further on", 1, {{"one", 2}, {"two", 3}, {"three", 2}}, "", {"one", "two", "three"}},
      {"a link to itself", 2, {{"zero", 0}, {"one", 2}}, "", {"one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    std::string bytes;
    for (const TextRecord& record : c.records) {
      bytes += record.Encode();
    }
    dir.Write("KEY.004", bytes + c.tail);
    Dos dos(dir.path());
    std::vector<std::string> expected;
    for (const std::string& text : c.expected) {
      expected.push_back(Fixed(text, 80));
    }
    EXPECT_EQ(SystemRecords(dos, "KEY").MessageText(c.link), expected);
  }
}

}  // namespace
}  // namespace twk
