// SPDX-License-Identifier: MIT
// The entries of what each message of a packet board is: their bytes, their files read back, and
// entries appended beyond what an import left.

#include "formats/message_details.h"

#include <gtest/gtest.h>

#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

using test::ScratchDir;

MessageDetails Full() {
  MessageDetails d;
  d.status = '*';
  d.number = 48213;
  d.conference = 2001;
  d.answers = 48190;
  d.message_id = "<6772A1B3.48213.sub2001@quarry.example>";
  d.in_reply_to = "<6772A0F0.48190.sub2001@quarry.example>";
  d.ftn_msgid = "21:1/100 6772a1b3";
  d.ftn_reply = "21:1/100 6772a0f0";
  d.to = "Dorian Valecourt of Westmarch and the Quarry";
  d.from = "Ada Quill";
  d.subject = "A subject far longer than the twenty-five characters of a header";
  return d;
}

TEST(MessageDetailsTest, AnEntryHasItsExactBytes) {
  MessageDetails d;
  d.status = '+';
  d.number = 105;
  d.conference = 260;
  d.answers = 0x0102030405;
  d.to = "Al";
  d.subject = "Hi";
  EXPECT_EQ(EncodeDetailRecord(d, 0x1122, 23), std::string("+\0\x04\x01"
                                                           "\x69\0\0\0\0\0\0\0"
                                                           "\x05\x04\x03\x02\x01\0\0\0"
                                                           "\x22\x11\0\0\0\0\0\0"
                                                           "\x17\0\0\0",
                                                           32));
  // Seven values, each its length in two bytes and its bytes: the IDs, To, From, Subject.
  EXPECT_EQ(EncodeDetailValues(d), std::string("\0\0\0\0\0\0\0\0\x02\0Al\0\0\x02\0Hi", 18));
  // A message that has no entry: status 0, the values so far end where it says.
  EXPECT_EQ(NoDetailRecord(7), std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x07\0\0\0"
                                           "\0\0\0\0\0\0\0\0",
                                           32));
  MessageDetails unnumbered;
  unnumbered.status = '\0';  // still an entry: a status of 0 would read as none
  EXPECT_EQ(EncodeDetailRecord(unnumbered, 0, 14).substr(0, 12),
            std::string(" \0\0\0\xff\xff\xff\xff\xff\xff\xff\xff", 12));
}

TEST(MessageDetailsTest, EveryFieldIsReadBackAndOneReadFindsAnyEntry) {
  ScratchDir dir;
  Dos dos(dir.path());
  MessageDetails plain;
  plain.status = '-';
  plain.number = 7;
  std::vector<MessageDetails> written{Full(), plain, Full()};
  written[2].status = ' ';
  written[2].from = std::string(70000, 'x');  // cut to what two bytes of length hold
  {
    RecordFile records = dos.OpenRecords("BOARD.005", kMessageDetailsLength);
    RecordFile values = dos.OpenRecords("BOARD.006", 1);
    MessageDetailsWriter writer(records, values, 0);
    for (const MessageDetails& d : written) {
      writer.Add(d);
    }
    writer.Flush();
  }
  EXPECT_EQ(dir.Read("BOARD.005").size(), 3 * kMessageDetailsLength);
  MessageDetailsFile file(dos, "BOARD");
  ASSERT_TRUE(file.present());
  EXPECT_EQ(file.Read(1), written[0]);
  EXPECT_TRUE(file.Read(1)->Private());
  EXPECT_EQ(file.Read(2), written[1]);
  EXPECT_FALSE(file.Read(2)->Private());
  written[2].from.resize(65535);
  EXPECT_EQ(file.Read(3), written[2]);
  EXPECT_EQ(file.Status(3), ' ');
  for (std::int64_t beyond : {0, 4, -1}) {
    EXPECT_FALSE(file.Read(beyond).has_value()) << beyond;
    EXPECT_FALSE(file.Status(beyond).has_value()) << beyond;
  }
}

TEST(MessageDetailsTest, ASystemOfCapturesHasNone) {
  ScratchDir dir;
  Dos dos(dir.path());
  MessageDetailsFile file(dos, "BRAMBLEW");
  EXPECT_FALSE(file.present());
  EXPECT_FALSE(file.Read(1).has_value());
  EXPECT_TRUE(dir.Names().empty());  // nothing is created by reading
}

// A board whose first messages came before it had entries gets fillers for them; what an import
// left beyond the count (it stopped) is overwritten, and the values go on from the last entry
// that counts.
TEST(MessageDetailsTest, EntriesAppendedBeyondTheCount) {
  ScratchDir dir;
  Dos dos(dir.path());
  MessageDetails first = Full();
  MessageDetails second;
  second.number = 2;
  second.subject = "Second";
  {
    RecordFile records = dos.OpenRecords("B.005", kMessageDetailsLength);
    RecordFile values = dos.OpenRecords("B.006", 1);
    MessageDetailsWriter writer(records, values, 2);  // two messages without entries before
    writer.Add(first);
    writer.Flush();
    MessageDetailsWriter stopped(records, values, 3);
    stopped.Add(Full());  // never counted: the import stopped before its commit
    stopped.Add(Full());
    stopped.Flush();
    MessageDetailsWriter next(records, values, 3);
    next.Add(second);
    next.Flush();
  }
  MessageDetailsFile file(dos, "B");
  EXPECT_FALSE(file.Read(1).has_value());
  EXPECT_FALSE(file.Read(2).has_value());
  EXPECT_EQ(file.Read(3), first);
  EXPECT_EQ(file.Read(4), second);
  EXPECT_EQ(DecodeDetails(dir.Read("B.005").substr(3 * kMessageDetailsLength),
                          dir.Read("B.006").substr(EncodeDetailValues(first).size())),
            second);
}

TEST(MessageDetailsTest, ValuesThatDoNotMatchTheirEntryReadAsNone) {
  std::string record = EncodeDetailRecord(Full(), 0, 40);
  std::string values = EncodeDetailValues(Full());
  EXPECT_EQ(DecodeDetails(record, values), Full());
  for (std::size_t cut : {0ul, 1ul, 2ul, 41ul, values.size() - 1}) {
    EXPECT_FALSE(DecodeDetails(record, values.substr(0, cut)).has_value()) << cut;
  }
  EXPECT_FALSE(DecodeDetails(record.substr(0, 31), values).has_value());
}

}  // namespace
}  // namespace twk
