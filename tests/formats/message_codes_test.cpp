// SPDX-License-Identifier: MIT
// The texts with codes of a board's messages: one entry per message record, text only for a
// message that holds a code, appended by later imports beyond the message count.

#include "formats/message_codes.h"

#include <gtest/gtest.h>

#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

using Lines = std::vector<std::string>;

TEST(MessageCodesTest, EachMessageWithCodesReadsBackItsLines) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  const Lines coloured = {"\x1B[1;31mred", "", "plain \x01hhigh"};
  const Lines art = {"\x1B[2J\xDB\xDB"};
  {
    RecordFile index = dos.OpenRecords(MessageCodesIndexName("BOARD"), kMessageCodesLength);
    RecordFile texts = dos.OpenRecords(MessageCodesName("BOARD"), 1);
    MessageCodesWriter writer(index, texts, 2);  // two messages stored before: no entries
    writer.Add(coloured);
    writer.Add(Lines{"no code at all"});
    writer.Flush();
  }
  {
    // A later import: the entry beyond the count (left by a stopped import) is written over.
    RecordFile index = dos.OpenRecords(MessageCodesIndexName("BOARD"), kMessageCodesLength);
    RecordFile texts = dos.OpenRecords(MessageCodesName("BOARD"), 1);
    MessageCodesWriter stopped(index, texts, 4);
    stopped.Add(Lines{"\x1B[0mlost"});
    stopped.Flush();
    MessageCodesWriter writer(index, texts, 4);
    writer.Add(art);
    writer.Flush();
  }
  MessageCodesFile file(dos, "BOARD");
  const std::optional<Lines> expected[] = {std::nullopt, std::nullopt, std::nullopt, coloured,
                                           std::nullopt, art,          std::nullopt};
  for (std::int64_t n = 0; n <= 6; ++n) {
    EXPECT_EQ(file.Read(n), expected[n]) << n;
  }
  // The texts end to end (what the stopped import left after them is no data).
  const std::string texts = "\x1B[1;31mred\r\n\r\nplain \x01hhigh\r\n\x1B[2J\xDB\xDB\r\n";
  EXPECT_EQ(dir.Read("BOARD.ANS").substr(0, texts.size()), texts);
  // A system of captures has neither file: nothing to read.
  EXPECT_EQ(MessageCodesFile(dos, "OTHER").Read(1), std::nullopt);
}

TEST(MessageCodesTest, AnEntryBeyondTheTextsReadsAsNone) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  {
    RecordFile index = dos.OpenRecords(MessageCodesIndexName("BOARD"), kMessageCodesLength);
    RecordFile texts = dos.OpenRecords(MessageCodesName("BOARD"), 1);
    MessageCodesWriter writer(index, texts, 0);
    writer.Add(Lines{"\x1B[1mbold"});
    writer.Flush();
  }
  dir.Write("BOARD.ANS", "\x1B[1m");  // cut short
  EXPECT_EQ(MessageCodesFile(dos, "BOARD").Read(1), std::nullopt);
}

}  // namespace
}  // namespace twk
