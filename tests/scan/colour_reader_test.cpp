// SPDX-License-Identifier: MIT
// The reader of a board draws a message's text as the board sent it, codes and all, in the PC's
// colours; A turns it to the plain text and back for the rest of the run, while search and a
// reply's quote see the text without codes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "formats/message_codes.h"
#include "formats/system_records.h"
#include "lib/dosfile.h"
#include "tests/scan/browse_fixture.h"
#include "tests/support/packet_fixtures.h"

namespace twk {
namespace {

using test::Attr;
using test::FixtureSystem;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

const std::uint8_t kText = Attr(13, 0);
const std::uint8_t kBar = Attr(0, 7);

// The board's first message as it was sent: a line of colours and a box drawn with cursor moves
// and code page 437 frames; the record files hold its text without codes, as the import stores it.
const std::vector<std::string> kSent = {
    "Conf: Lighthouse (3)", "Date: 12-20-26 21:15", "\x1B[1;33mIt \x1B[44mshines\x1B[0m again.",
    "\x01"
    "c\xDA\xC4\xC4\xBF\x1B[2B\x1B[4D\xC0\xC4\xC4\xD9\x1B[A\x1B[4D\xB3\x1B[2C\xB3"};

void WriteBoard(TestPc& t) {
  FixtureSystem s = test::PacketBoard();
  s.caller = "Dorian";
  s.messages[0].text = {"Conf: Lighthouse (3)", "Date: 12-20-26 21:15", "It shines again.",
                        "\xDA\xC4\xC4\xBF\xC0\xC4\xC4\xD9\xB3\xB3"};
  test::WriteUser(t);
  test::WriteSystem(t.pc.dos, s);
  RecordFile index = t.pc.dos.OpenRecords(MessageCodesIndexName(s.key()), kMessageCodesLength);
  RecordFile texts = t.pc.dos.OpenRecords(MessageCodesName(s.key()), 1);
  MessageCodesWriter codes(index, texts, 0);
  codes.Add(kSent);
  codes.Add(s.messages[1].text);  // no code: an entry of no text
  codes.Flush();
}

void ReadBoard(TestPc& t, const std::string& keys) {
  WriteBoard(t);
  RunUntilScriptEnds(t, "<Enter>6<Enter>" + keys);
}

TEST(ColourReaderTest, TheTextIsDrawnAsSentAndAShowsItPlain) {
  TestPc t;
  ReadBoard(t, "<Enter>");
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 9, 1, "From: Ada Quill", kText);
  EXPECT_RUN(v, 12, 1, "Conf: Lighthouse (3)", Attr(7, 0));
  EXPECT_RUN(v, 14, 1, "It ", Attr(14, 0));
  EXPECT_RUN(v, 14, 4, "shines", Attr(14, 1));
  EXPECT_RUN(v, 14, 10, " again.", Attr(7, 0));
  EXPECT_RUN(v, 15, 1, "┌──┐", Attr(3, 0));  // the box: its top, sides and bottom where moved
  EXPECT_RUN(v, 16, 1, "│", Attr(3, 0));
  EXPECT_RUN(v, 16, 2, "  ", Attr(7, 0));  // the cursor moved over them: nothing written
  EXPECT_RUN(v, 16, 4, "│", Attr(3, 0));
  EXPECT_RUN(v, 17, 1, "└──┘", Attr(3, 0));
  EXPECT_EQ(TextAt(v, 15, 5, 76), std::string(76, ' '));

  TestPc plain;
  ReadBoard(plain, "<Enter>a");
  const Video& p = plain.pc.video;
  EXPECT_RUN(p, 14, 1, "It shines again.", kText);
  EXPECT_RUN(p, 15, 1, "┌──┐└──┘││", kText);
  EXPECT_EQ(TextAt(p, 16, 1, 80), std::string(80, ' '));
  EXPECT_RUN(p, 25, 2, "Plain text", Attr(14, 0));

  // A again: the colours as sent, as at first.
  TestPc again;
  ReadBoard(again, "<Enter>aA");
  EXPECT_EQ(test::ScreenText(again.pc.video, 1, 24), test::ScreenText(v, 1, 24));
  EXPECT_RUN(again.pc.video, 14, 4, "shines", Attr(14, 1));
  EXPECT_RUN(again.pc.video, 25, 2, "Colours as sent", Attr(14, 0));
}

// The choice stays for the messages read after it; a message without codes shows as it always
// did.
TEST(ColourReaderTest, TheChoiceIsKeptAndPlainMessagesStayAsTheyWere) {
  TestPc kept;
  ReadBoard(kept, "<Enter>a<Esc><Enter>");
  EXPECT_RUN(kept.pc.video, 14, 1, "It shines again.", kText);
  for (const char* keys : {"<Down><Enter>", "<Down><Enter>a"}) {
    TestPc t;
    ReadBoard(t, keys);
    EXPECT_RUN(t.pc.video, 14, 1, "A lamp.", kText) << keys;
  }
}

// "/" finds the text without its codes, and the reader opens with it marked where the colours
// show it; R quotes the text without codes, and S saves it.
TEST(ColourReaderTest, SearchAndTheQuoteSeeTheTextWithoutCodes) {
  TestPc found;
  ReadBoard(found, "<Down>/shines again<Enter><Enter>");
  EXPECT_RUN(found.pc.video, 14, 4, "shines again", kBar);
  EXPECT_RUN(found.pc.video, 14, 1, "It ", Attr(14, 0));

  test::ScratchDir editor;
  editor.Write("editor", "#!/bin/sh\ncp \"$1\" " + editor.PathOf("given") + "\n");
  chmod(editor.PathOf("editor").c_str(), 0755);
  setenv("VISUAL", editor.PathOf("editor").c_str(), 1);
  TestPc t;
  ReadBoard(t, "<Enter>R");
  unsetenv("VISUAL");
  const std::string quote = editor.Read("given");
  EXPECT_NE(quote.find("It shines again."), std::string::npos) << quote;
  EXPECT_EQ(quote.find('\x1B'), std::string::npos) << quote;

  // S, as R, takes the stored text, which the colours do not show.
  TestPc saved;
  ReadBoard(saved, "<Enter>S<Enter>");
  const std::string status = Trimmed(TextAt(saved.pc.video, 25, 2, 79));
  ASSERT_TRUE(status.starts_with("Saved as ")) << status;
  const std::string text = saved.dir.Read(status.substr(9));
  EXPECT_NE(text.find("It shines again."), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
}

// The import keeps a packet's messages as sent beside the stored text, which holds them without
// their codes; the reader draws them in colour, a code it does not draw passed over; a packet
// imported again adds nothing, neither messages nor texts.
TEST(ColourReaderTest, TheImportKeepsTheCodesBesideTheTextWithoutThem) {
  TestPc t;
  test::WriteUser(t);
  for (int run = 0; run < 2; ++run) {
    t.dir.Write("COLOURS.QWK", test::Fixture("COLOURS.QWK"));
    RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>");
  }
  SystemRecords records(t.pc.dos, "TESTBRD");
  MessageIndex index = records.OpenMessageIndex();
  ASSERT_EQ(index.Count(), 3);
  const std::vector<std::string> stored = records.MessageText(index.Get(1).text_link);
  for (const std::string& line : stored) {
    EXPECT_EQ(line.find_first_of("\x1B\x01"), std::string::npos) << line;
  }
  EXPECT_NE(
      std::find_if(stored.begin(), stored.end(),
                   [](const std::string& line) { return Trimmed(line) == "Yellow and blue"; }),
      stored.end());
  MessageCodesFile codes(t.pc.dos, "TESTBRD");
  ASSERT_TRUE(codes.Read(1));
  EXPECT_EQ(codes.Read(1)->back(),
            "\x1B[?25lHidden cursor and \x1B[38;5;200mtoday's colours\x1B[0m passed over");
  EXPECT_TRUE(codes.Read(2));
  EXPECT_FALSE(codes.Read(3));  // no code
  EXPECT_FALSE(codes.Read(4));
  EXPECT_EQ(t.dir.Read("TESTBRD.ANX").size(), 3 * kMessageCodesLength);

  // The reader: the lead lines the import writes, then the art as a caller saw it.
  const Video& v = t.pc.video;
  int row = 0;
  for (int r = 9; r <= 22 && row == 0; ++r) {
    if (TextAt(v, r, 1, 6) == "Yellow") {
      row = r;
    }
  }
  ASSERT_NE(row, 0) << test::ScreenText(v, 1, 25);
  EXPECT_RUN(v, row, 1, "Yellow", Attr(14, 0));
  EXPECT_RUN(v, row, 12, "blue", Attr(7, 1));
  EXPECT_RUN(v, row + 1, 1, "╔══╗", Attr(11, 0));
  EXPECT_RUN(v, row + 2, 1, "║", Attr(11, 0));
  EXPECT_RUN(v, row + 2, 4, "║", Attr(11, 0));
  EXPECT_RUN(v, row + 3, 1, "╚══╝", Attr(11, 0));
  EXPECT_RUN(v, row + 4, 1, std::string(80, '='), Attr(2, 0));  // 90 wide: 80, then 10
  EXPECT_RUN(v, row + 5, 1, std::string(10, '='), Attr(2, 0));
  EXPECT_RUN(v, row + 6, 1, "Hidden cursor and today's colours passed over", Attr(7, 0));
}

}  // namespace
}  // namespace twk
