// SPDX-License-Identifier: MIT
#include "formats/threads.h"

#include <gtest/gtest.h>

#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

// A message of the table: its IDs as texts, its conference and numbers, its day.
struct Message {
  // An ID left empty hashes to 0, which means no ID, so a case spells out only the links it is
  // about.
  std::string id{}, reply_to{}, ftn_id{}, ftn_reply{};
  int conference = 1;
  // Two messages that both keep these zeros are not linked by number: "a parent never sent" still
  // gives two threads.
  std::int64_t number = 0, answers = 0;
  // The day is the number yyyymmdd, so later days compare greater; threads whose newest days are
  // equal come out in record order.
  std::uint32_t day = 20261201;
};

std::vector<LinkFacts> Facts(const std::vector<Message>& messages) {
  std::vector<LinkFacts> facts;
  for (const Message& m : messages) {
    facts.push_back({IdHash(m.id), IdHash(m.reply_to), IdHash(m.ftn_id), IdHash(m.ftn_reply),
                     m.conference, m.number, m.answers, m.day});
  }
  return facts;
}

// The tree as thread order shows it: each record, indented two blanks a level, "|" between.
std::string Tree(const Threads& threads) {
  std::string tree;
  for (std::size_t p = 0; p < threads.order.size(); ++p) {
    // A depth of 1 gives two blanks, so order {2, 1} with record 1 as the reply prints "2|  1".
    tree += (p == 0 ? "" : "|") + std::string(2 * threads.depth[p], ' ') +
            std::to_string(threads.order[p]);
    // place must be the inverse of order, counted from 1: with order {2, 1}, place[0] is 2 and
    // place[1] is 1.
    EXPECT_EQ(threads.place[threads.order[p] - 1], p + 1);
  }
  return tree;
}

TEST(ThreadsTest, LinksAndTheTreeThreadOrderShows) {
  struct Case {
    const char* what;
    std::vector<Message> messages;  // record 1 first
    std::string tree;
  };
  // In the case of written order, thread 1 has its newest message on 20261205 and thread 2 on
  // 20261204, so thread 2 comes first. Inside thread 1, record 4 of the 3rd precedes record 3 of
  // the 5th, which gives "2|  5|1|  4|  3".
  const Case cases[] = {
      {"by In-Reply-To, angle brackets aside",
       {{.id = "<a@x>"}, {.id = "<b@x>", .reply_to = "a@x"}, {.id = "<c@x>", .reply_to = "<b@x>"}},
       "1|  2|    3"},
      {"by FTN REPLY where In-Reply-To names no stored message",
       {{.ftn_id = "1:2/3 0001"}, {.reply_to = "<gone@x>", .ftn_reply = "1:2/3 0001"}},
       "1|  2"},
      {"by the number answered, in the same conference only",
       {{.conference = 1, .number = 7},
        {.conference = 2, .number = 7},
        {.conference = 2, .number = 8, .answers = 7},
        {.conference = 3, .number = 9, .answers = 7}},
       "1|2|  3|4"},
      {"the parent after its reply, come in a later packet",
       {{.id = "<r@x>", .reply_to = "<p@x>", .day = 20261202}, {.id = "<p@x>"}},
       "2|  1"},
      {"a parent never sent: the reply starts a thread",
       {{.id = "<a@x>"}, {.reply_to = "<never@x>"}},
       "1|2"},
      {"replies in the order they were written, threads by their newest message",
       {{.id = "<a@x>", .day = 20261201},
        {.id = "<b@x>", .day = 20261202},
        {.reply_to = "<a@x>", .day = 20261205},
        {.reply_to = "<a@x>", .day = 20261203},
        {.reply_to = "<b@x>", .day = 20261204}},
       "2|  5|1|  4|  3"},
      {"a loop of links is cut at its first record",
       {{.id = "<a@x>", .reply_to = "<b@x>"}, {.id = "<b@x>", .reply_to = "<a@x>"}},
       "1|  2"},
      {"a message answering itself has no parent",
       {{.id = "<a@x>", .reply_to = "<a@x>", .number = 5, .answers = 5}},
       "1"},
      {"none at all", {}, ""},
  };
  for (const Case& c : cases) {
    Threads threads = BuildThreads(Facts(c.messages));
    EXPECT_EQ(Tree(threads), c.tree) << c.what;
  }
}

TEST(ThreadsTest, TheIndexFileAsItIsReadBack) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  Threads threads = BuildThreads(Facts({{.id = "<a@x>"}, {.reply_to = "<a@x>"}, {.id = "<c@x>"}}));
  dir.Write("BOARD.THR", EncodeThreadIndex(threads));
  const std::string bytes = dir.Read("BOARD.THR");
  // Three messages take four blocks of 16 bytes, one more than there are messages.
  ASSERT_EQ(bytes.size(), 4u * 16u);
  // The explicit length of 12 is needed because the zero bytes would otherwise end the string:
  // eight characters of signature, then the count 3, low byte first.
  EXPECT_EQ(bytes.substr(0, 12), std::string("TWKTHRD1\x03\0\0\0", 12));
  ThreadIndex index(dos, "BOARD", 3);
  EXPECT_EQ(index.Parent(2), 1);
  EXPECT_EQ(index.Parent(1), 0);
  EXPECT_EQ(index.PlaceOf(3), 3);
  EXPECT_EQ(index.At(2).record, 2);
  EXPECT_EQ(index.At(2).depth, 1);
  EXPECT_EQ(index.At(4).record, 0);  // beyond the end
  // Opening an index whose count of messages matches must leave the file as it was.
  EXPECT_EQ(dir.Read("BOARD.THR"), bytes);
  // An index for another number of messages is made again, here from no details: no links.
  ThreadIndex stale(dos, "BOARD", 2);
  EXPECT_EQ(stale.Parent(2), 0);
  EXPECT_NE(dir.Read("BOARD.THR"), bytes);
}

TEST(ThreadsTest, DatesAndIds) {
  // Two-digit years from 80 on belong to the 1900s and 79 still to the 2000s; a date that cannot
  // be read gives 0.
  EXPECT_EQ(WrittenDay("12-31-79"), 20791231u);
  EXPECT_EQ(WrittenDay("01-01-80"), 19800101u);
  EXPECT_EQ(WrittenDay("xx-01-80"), 0u);
  EXPECT_EQ(IdHash(" <a@b> "), IdHash("a@b"));
  EXPECT_EQ(IdHash("<>"), 0u);
  EXPECT_EQ(IdHash(""), 0u);
  EXPECT_NE(IdHash("a@b"), IdHash("a@c"));
}

}  // namespace
}  // namespace twk
