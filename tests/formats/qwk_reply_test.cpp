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
  replies[0].lines = {"pi is \xE3"};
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
       "A subject of more than tw", "12      ", "3     ", 7},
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
  EXPECT_EQ(msg.substr(256, 8), "pi is ?\xE3");
  // The long values at the top of the text, a blank line after them.
  std::string_view third = std::string_view(msg).substr(128 * 6 + 128);
  EXPECT_TRUE(
      third.starts_with("To: Maximiliana Fairweather-Ashcom\xE3"
                        "From: Dorian Valecourt of the North Road\xE3"
                        "Subject: A subject of more than twenty-five characters\xE3\xE3"));

  std::string headers = ReplyHeaders("HispaMSX", replies);
  EXPECT_EQ(headers.substr(0, headers.find("[180]")),
            "[80]\r\nMessage-ID: <18e3f2a0c1b2d0001.HISPAMSX@tarnwick>\r\nTo: Ada Quill\r\n"
            "Sender: Dorian\r\nSubject: Re: Roads\r\n\r\n");
  EXPECT_NE(headers.find("[300]\r\nMessage-ID: <18e3f2a0c1b2d0003."), std::string::npos);

  test::ScratchDir dir;
  ArchiveIn zip(WriteReplyPacket(dir.path(), "HispaMSX", replies), dir.path());
  std::vector<std::string> members;
  while (auto member = zip.NextMember()) {
    members.push_back(*member);
  }
  EXPECT_EQ(members, (std::vector<std::string>{"HISPAMSX.MSG", "HEADERS.DAT"}));
}

TEST(ReplyPacket, IdsAreNeverTheSame) {
  std::string first = NewReplyId();
  for (int i = 0; i < 100; ++i) {
    EXPECT_NE(NewReplyId(), first);
  }
}

}  // namespace
}  // namespace twk
