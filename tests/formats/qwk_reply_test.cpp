// SPDX-License-Identifier: MIT
// The REP packet written for a board and read back by the packet reader, field by field and
// byte by byte where boards read the bytes.

#include "formats/qwk_reply.h"

#include <gtest/gtest.h>

#include "formats/qwk_packet.h"
#include "platform/archive.h"
#include "platform/headless/scratch_dir.h"
#include "tests/support/reply_print.h"

namespace twk {
namespace {

Reply Make(std::string id, int conference, std::string to, std::string from, std::string subject,
           std::string replied_to, std::vector<std::string> lines) {
  return {std::move(id),         conference, std::move(to), std::move(from), std::move(subject),
          std::move(replied_to), "03-14-24", "21:07",       std::move(lines)};
}

// A reply, a new message, values longer than their fields (a To of 30 characters), a conference
// above 255, a text of more than one block with an empty line inside and a line of 80 characters.
std::vector<Reply> Replies() {
  std::string eighty(80, 'x');
  return {
      Make("18e3f2a0c1b2d0001", 1, "Ada Quill", "Dorian", "Re: Roads", "4711",
           {"Ada Quill wrote on 03-12-24:", "> The roads are closed.", "", "Not here."}),
      Make("18e3f2a0c1b2d0002", 0x1234, "All", "Dorian", "A new thread", "",
           {"First line", eighty, "", eighty, "last"}),
      Make("18e3f2a0c1b2d0003", 7, "Maximiliana Fairweather-Ashcom",
           "Dorian Valecourt of the North Road", "A subject of more than twenty-five characters",
           "12", {"Long fields go in kludge lines and HEADERS.DAT."}),
  };
}

TEST(ReplyPacket, ReadsBackEveryFieldOfEveryReply) {
  test::ScratchDir dir;
  std::vector<Reply> written = Replies();
  ReplyPacket read = ReadReplyPacket(WriteReplyPacket(dir.path(), "hispamsx", written), dir.path());
  EXPECT_EQ(read.bbs_id, "HISPAMSX");
  ASSERT_EQ(read.replies.size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i].subject);
    const Reply& got = read.replies[i];
    EXPECT_EQ(got.id, written[i].id);
    EXPECT_EQ(got.conference, written[i].conference);
    EXPECT_EQ(got.to, written[i].to);
    EXPECT_EQ(got.from, written[i].from);
    EXPECT_EQ(got.subject, written[i].subject);
    EXPECT_EQ(got.replied_to, written[i].replied_to);
    EXPECT_EQ(got.date, written[i].date);
    EXPECT_EQ(got.time, written[i].time);
    EXPECT_EQ(got.lines, written[i].lines);
  }
  EXPECT_EQ(read.replies, written);
}

// What boards read of the bytes: the members' names, block 0, and each header block's fields,
// the number field holding the conference; a text line's own 0xE3 would end it early.
TEST(ReplyPacket, BlocksAreLaidOutAsBoardsReadThem) {
  std::vector<Reply> replies = Replies();
  replies[0].lines = {"pi is \xCF\x80"};  // π, the byte 0xE3 of code page 437
  std::string msg = ReplyMessages("HispaMSX", replies);
  ASSERT_EQ(msg.size() % 128, 0u);
  EXPECT_EQ(msg.substr(0, 128), "HISPAMSX" + std::string(120, ' '));

  struct Header {
    std::string number, date, time, to, from, subject, replied_to, blocks;
    int conference;
  };
  const Header expected[] = {
      {"1      ", "03-14-24", "21:07", "Ada Quill", "Dorian", "Re: Roads", "4711    ", "2     ", 1},
      {"4660   ", "03-14-24", "21:07", "All", "Dorian", "A new thread", "        ", "3     ",
       0x1234},
      {"7      ", "03-14-24", "21:07", "Maximiliana Fairweather-A", "Dorian Valecourt of the N",
       "A subject of more than tw", "12      ", "2     ", 7},
  };
  std::size_t at = 128;
  for (const Header& want : expected) {
    SCOPED_TRACE(want.to);
    ASSERT_LE(at + 128, msg.size());
    std::string_view block = std::string_view(msg).substr(at, 128);
    EXPECT_EQ(block[0], ' ');
    EXPECT_EQ(block.substr(1, 7), want.number);
    EXPECT_EQ(block.substr(8, 8), want.date);
    EXPECT_EQ(block.substr(16, 5), want.time);
    EXPECT_EQ(TrimmedView(block.substr(21, 25)), want.to);
    EXPECT_EQ(TrimmedView(block.substr(46, 25)), want.from);
    EXPECT_EQ(TrimmedView(block.substr(71, 25)), want.subject);
    EXPECT_EQ(block.substr(96, 12), std::string(12, ' '));
    EXPECT_EQ(block.substr(108, 8), want.replied_to);
    EXPECT_EQ(block.substr(116, 6), want.blocks);
    EXPECT_EQ(static_cast<unsigned char>(block[122]), 0xE1);
    EXPECT_EQ(static_cast<unsigned char>(block[123]) | static_cast<unsigned char>(block[124]) << 8,
              want.conference);
    at += 128 * static_cast<std::size_t>(std::stoi(want.blocks));
  }
  EXPECT_EQ(at, msg.size());
  EXPECT_EQ(msg.substr(256, 9), "pi is \xCF\x80\n");  // UTF-8, where 0xE3 is no line end
  // The long values at the top of the text, a blank line after them.
  // For a caller with QWKE, the long values at the top of the text, a blank line after them
  // (the board takes no From: from a REP); for any other, the text alone.
  std::string qwke = ReplyMessages("HispaMSX", replies, {.qwke = true});
  EXPECT_TRUE(std::string_view(qwke)
                  .substr(128 * 6 + 128)
                  .starts_with("To: Maximiliana Fairweather-Ashcom\xE3"
                               "Subject: A subject of more than twenty-five characters\xE3\xE3"
                               "Long fields"));
  EXPECT_TRUE(std::string_view(msg).substr(128 * 6 + 128).starts_with("Long fields go in"));

  std::string headers = ReplyHeaders("HispaMSX", replies);
  EXPECT_EQ(headers.substr(0, headers.find("[180]")),
            "[80]\r\nMessage-ID: <18e3f2a0c1b2d0001.HISPAMSX@tarnwick>\r\nTo: Ada Quill\r\n"
            "Sender: Dorian\r\nSubject: Re: Roads\r\nUtf8: true\r\n\r\n");
  EXPECT_NE(headers.find("[300]\r\nMessage-ID: <18e3f2a0c1b2d0003."), std::string::npos);

  test::ScratchDir dir;
  ArchiveIn zip(WriteReplyPacket(dir.path(), "HispaMSX", replies), dir.path());
  std::vector<std::string> members;
  while (auto member = zip.NextMember()) {
    members.push_back(*member);
  }
  EXPECT_EQ(members, (std::vector<std::string>{"HISPAMSX.MSG", "HEADERS.DAT"}));
}

// The text as typed: in code page 437 where it holds every character as text, else in UTF-8
// to a board that reads HEADERS.DAT, else with ASCII for what the code page lacks; never a
// control byte but the line's end; a first line the board would take for its own kept as text
// by a blank before it.
TEST(ReplyPacket, TheTextGoesAsTyped) {
  struct Case {
    const char* what;
    std::string line;
    ReplyTarget target;
    std::string bytes;  // of the text, the first line with its end
    std::string charset;
  };
  const Case cases[] = {
      {"code page 437",
       "caf\u00e9 \u2500\u2554 \u2591",
       {},
       "caf\x82 \xC4\xC9 \xB0\xE3",
       "X-FTN-CHRS: CP437 2"},
      {"glyphs of control bytes",
       "\u2022 \u00b6 \u00a7 \u2192 \u2190",
       {},
       "\u2022 \u00b6 \u00a7 \u2192 \u2190\n",
       "Utf8: true"},
      {"pi, the byte that ends a line", "\u03c0 r", {}, "\u03c0 r\n", "Utf8: true"},
      {"euro and emoji", "5 \u20ac \U0001F642", {}, "5 \u20ac \U0001F642\n", "Utf8: true"},
      {"a control code typed",
       "a\x07"
       "b",
       {},
       "a\u2022b\n",
       "Utf8: true"},
      {"no HEADERS.DAT read",
       "5 \u20ac \u2192 \u03c0 \u00e9",
       {.reads_headers = false},
       "5 EUR -> * \x82\xE3",
       "X-FTN-CHRS: CP437 2"},
      {"a kludge line", "@name", {}, " @name\xE3", "X-FTN-CHRS: CP437 2"},
      {"a header line", "to: x", {.qwke = true}, " to: x\xE3", "X-FTN-CHRS: CP437 2"},
      {"Subject: too", "SUBJECT: x", {}, " SUBJECT: x\xE3", "X-FTN-CHRS: CP437 2"},
      {"a line like a header further down",
       "To be or not",
       {},
       "To be or not\xE3",
       "X-FTN-CHRS: CP437 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply reply = Replies()[0];
    reply.lines = {c.line, "From: the second line stays"};
    std::string msg = ReplyMessages("HISPAMSX", {&reply, 1}, c.target);
    std::string text = msg.substr(256);
    EXPECT_EQ(text.substr(0, c.bytes.size()), c.bytes);
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto byte = static_cast<unsigned char>(text[i]);
      EXPECT_FALSE((byte < 32 && byte != '\n') || byte == 127) << "control byte at " << i;
    }
    std::string headers = ReplyHeaders("HISPAMSX", {&reply, 1}, c.target);
    EXPECT_NE(headers.find("\r\n" + c.charset + "\r\n"), std::string::npos) << headers;
    EXPECT_EQ(NeedsAsciiStandIns(reply, c.target), !c.target.reads_headers &&
                                                       c.charset == "X-FTN-CHRS: CP437 2" &&
                                                       c.bytes.find("EUR") != std::string::npos);
  }
}

// HEADERS.DAT holds the whole values, up to the 1,023 bytes boards read, never cut inside a
// character; the header block as much as its fields take; In-Reply-To where there is one.
TEST(ReplyPacket, HeadersHoldTheWholeValues) {
  Reply reply = Replies()[0];
  reply.subject = std::string(200, 's');
  reply.to = std::string(1022, 't') + "\u00e9\u20ac";  // UTF-8: the euro sign would pass 1,023
  reply.in_reply_to = "<17.lighthouse@fernholm>";
  std::string headers = ReplyHeaders("HISPAMSX", {&reply, 1});
  EXPECT_NE(headers.find("\r\nSubject: " + reply.subject + "\r\n"), std::string::npos);
  EXPECT_NE(headers.find("\r\nTo: " + std::string(1022, 't') + "\r\n"), std::string::npos);
  EXPECT_NE(headers.find("\r\nIn-Reply-To: <17.lighthouse@fernholm>\r\n"), std::string::npos);
  std::string msg = ReplyMessages("HISPAMSX", {&reply, 1});
  EXPECT_EQ(msg.substr(128 + 71, 25), std::string(25, 's'));
  // A QWKE caller gets the Subject in a kludge line too; a To of 1,024 bytes, cut as above.
  std::string qwke = ReplyMessages("HISPAMSX", {&reply, 1}, {.qwke = true});
  EXPECT_EQ(qwke.substr(256, 4 + 1022 + 1), "To: " + std::string(1022, 't') + "\n");
}

// A REP holds the replies that fit in the board's 4 MiB; one larger alone fits in none.
TEST(ReplyPacket, RepliesThatFitTheBoardsLimit) {
  Reply big = Replies()[0];
  big.lines.assign(12000, std::string(79, 'x'));  // about 0.95 MiB
  std::vector<Reply> replies(6, big);
  EXPECT_EQ(RepliesThatFit("HISPAMSX", replies), 4u);
  EXPECT_EQ(RepliesThatFit("HISPAMSX", std::span(replies).subspan(4)), 2u);
  Reply huge = big;
  huge.lines.assign(60000, std::string(79, 'x'));
  EXPECT_EQ(RepliesThatFit("HISPAMSX", {&huge, 1}), 0u);
  EXPECT_EQ(RepliesThatFit("HISPAMSX", {}), 0u);
}

TEST(ReplyPacket, IdsAreNeverTheSame) {
  std::string first = NewReplyId();
  for (int i = 0; i < 100; ++i) {
    EXPECT_NE(NewReplyId(), first);
  }
}

}  // namespace
}  // namespace twk
