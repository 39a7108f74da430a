// SPDX-License-Identifier: MIT
// Replies taken to stand-in boards on 127.0.0.1 as their REP packets, in-process: what the board
// got, read back field by field; uploads refused or cut short, which leave every reply waiting;
// and a kill at every step that reaches the disk.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "formats/reply_store.h"
#include "tests/dial/dial_world.h"
#include "tests/dial/stand_in_board.h"
#include "tests/support/reply_print.h"

namespace twk {
namespace {

using test::Board;
using test::Dialed;
using test::StandInBoard;
using test::World;

std::vector<Reply> TwoReplies() {
  return {
      {"18e3f2a0c1b2d0001",
       3,
       "Ada Quill",
       "DORIAN VALECOURT",
       "Re: The lighthouse",
       "17",
       "12-21-26",
       "09:15",
       {"Ada Quill wrote on 12-20-26:", "> It shines again.", "", "Good."}},
      {"18e3f2a0c1b2d0002",
       260,
       "Maximiliana Fairweather-Ashcom",
       "DORIAN VALECOURT",
       "A new thread in the retro conference",
       "",
       "12-21-26",
       "09:20",
       {"Hello all."}},
  };
}

// The REP the board took last, read back.
ReplyPacket LastReceived(const StandInBoard& board) {
  std::vector<std::string> received = board.Received();
  if (received.empty()) {
    return {};
  }
  test::ScratchDir scratch;
  Dos dos(DirectoryOf(received.back()));
  return ReadReplyPacket(dos.OpenFile(received.back().substr(received.back().rfind('/') + 1)),
                         scratch.path());
}

// An HTTP board's replies go under the QWK ID of its last packet: a first call fetches one.
void FetchFirstPacket(World& w, const StandInBoard& board) {
  test::WriteConfiguration(w.dos, {Board("http://" + board.Address())});
  ASSERT_EQ(w.Dial().status, 0);
  ASSERT_EQ(w.dir.Read("TWKDIAL.QID"), "FERNHOLM http://" + board.Address() + "/qwk.ssjs\r\n");
}

// The replies go before the packet is fetched, under the board's QWK ID; the board gets each
// field as written; once it has them they wait no more, and the next call sends nothing.
TEST(DialReplies, GoBeforeThePacketAndWaitNoMoreOnceTheBoardHasThem) {
  struct Case {
    const char* what;
    std::vector<std::string> server;
    std::string key;       // of the waiting replies
    std::string uploaded;  // the board's log line of the upload
    const char* packet;    // a regular expression for the packet's part of the line
  };
  const Case cases[] = {
      {"FTP", {"ftp"}, "HISPAMSX", "STOR HISPAMSX.rep", "HISPAMSX\\.QWK, 1,724 bytes in .*"},
      {"FTP listing in lower case",
       {"ftp", "--list", "hispamsx.qwk"},
       "HISPAMSX",
       "STOR hispamsx.rep",
       "HISPAMSX\\.QWK, 1,724 bytes in .*"},
      // The first call brought its packet already.
      {"HTTP", {"http"}, "FERNHOLM", "POST upload", "nothing new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    StandInBoard board(c.server, {test::ExamplePacketPath()});
    if (c.server[0] == "http") {
      FetchFirstPacket(w, board);
    } else {
      test::WriteConfiguration(w.dos, {Board(board.Address())});
    }
    for (const Reply& reply : TwoReplies()) {
      KeepReply(w.dos, c.key, reply);
    }
    Dialed sent = w.Dial();
    EXPECT_EQ(sent.status, 0);
    EXPECT_TRUE(std::regex_match(
        sent.out, std::regex("HispaMSX BBS: 2 replies sent; " + std::string(c.packet) + "\n")))
        << sent.out;
    std::string log = board.Log();
    EXPECT_LT(log.find(c.uploaded),
              log.find(c.server[0] == "http" ? "GET" : "RETR", log.find(c.uploaded)))
        << log;
    ASSERT_EQ(board.Received().size(), 1u);
    ReplyPacket got = LastReceived(board);
    EXPECT_EQ(got.bbs_id, c.key);
    EXPECT_EQ(got.replies, TwoReplies());
    EXPECT_EQ(test::NotAsWritten(board.Verdicts().back(), TwoReplies()), "");
    EXPECT_EQ(WaitingReplies(w.dos, c.key), std::vector<Reply>{});
    EXPECT_FALSE(w.dir.Exists(c.key + ".OUT"));

    EXPECT_EQ(w.Dial().out, "HispaMSX BBS: nothing new\n");
    EXPECT_EQ(board.Received().size(), 1u);
  }
}

// An upload the board refuses or that breaks off leaves every reply waiting, and says so; a
// cut one goes whole on the next call. HTTP 409 (replies of an earlier call pending) is no
// failure of the call.
TEST(DialReplies, RefusedOrCutUploadsLeaveEveryReplyWaiting) {
  struct Case {
    const char* what;
    std::vector<std::string> server;
    const char* line;  // a regular expression for the replies' part of the line
    int status;
    bool sent_next_time;
  };
  const Case cases[] = {
      {"FTP 550",
       {"ftp", "--refuse-upload", "550"},
       "2 replies not sent: .*\\(550 Upload refused\\), kept for the next call",
       1,
       false},
      {"FTP 553",
       {"ftp", "--refuse-upload", "553"},
       "2 replies not sent: .*\\(553 Upload refused\\), kept for the next call",
       1,
       false},
      {"HTTP 409",
       {"http", "--refuse-upload", "409"},
       "2 replies kept for the next call: the board has replies of an earlier call to take in "
       "\\(the board answered HTTP/1.1 409 Conflict\\)",
       0,
       false},
      {"FTP cut",
       {"ftp", "--cut-uploads", "1"},
       "2 replies not sent: .*, kept for the next call",
       1,
       true},
      {"HTTP cut",
       {"http", "--cut-uploads", "1"},
       "2 replies not sent: .*, kept for the next call",
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    StandInBoard board(c.server, {test::ExamplePacketPath()});
    std::string key = "HISPAMSX";
    if (c.server[0] == "http") {
      FetchFirstPacket(w, board);
      key = "FERNHOLM";
    } else {
      test::WriteConfiguration(w.dos, {Board(board.Address())});
    }
    for (const Reply& reply : TwoReplies()) {
      KeepReply(w.dos, key, reply);
    }
    Dialed refused = w.Dial();
    EXPECT_TRUE(std::regex_match(refused.out,
                                 std::regex("HispaMSX BBS: " + std::string(c.line) + "; .*\n")))
        << refused.out;
    EXPECT_EQ(refused.status, c.status) << refused.out;
    EXPECT_EQ(WaitingReplies(w.dos, key), TwoReplies());
    EXPECT_EQ(board.Received().size(), 0u) << board.Log();
    if (c.sent_next_time) {
      EXPECT_EQ(w.Dial().out, "HispaMSX BBS: 2 replies sent; nothing new\n");
      EXPECT_EQ(LastReceived(board).replies, TwoReplies());
      EXPECT_EQ(test::NotAsWritten(board.Verdicts().back(), TwoReplies()), "");
      EXPECT_EQ(WaitingReplies(w.dos, key), std::vector<Reply>{});
    }
  }
}

// Two entries whose boards hand out the same QWK ID: a reply goes to the entry it is tied to
// and to no other, even while its own cannot be reached; twkdial's record of QWK IDs names the
// board each packet came from, which the Viewer ties the replies to.
TEST(DialReplies, GoOnlyToTheEntryTheyAreTiedTo) {
  StandInBoard own({"ftp"}, {test::ExamplePacketPath()});
  StandInBoard other({"ftp"}, {test::ExamplePacketPath()});
  struct Case {
    const char* what;
    std::string own_address;
  };
  const Case cases[] = {
      {"its own reached", own.Address()},
      {"its own not reached", "127.0.0.1:" + std::to_string(test::ClosedPort())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    // The other entry is called first.
    test::WriteConfiguration(w.dos, {Board(other.Address(), "Other"), Board(c.own_address, "Own")});
    Reply reply = TwoReplies()[0];
    reply.board = "ftp://" + c.own_address + "/";
    KeepReply(w.dos, "HISPAMSX", reply);
    const int before = static_cast<int>(own.Received().size());
    Dialed dialed = w.Dial();
    EXPECT_EQ(other.Received().size(), 0u) << dialed.out;
    if (c.own_address == own.Address()) {
      ASSERT_EQ(static_cast<int>(own.Received().size()), before + 1) << dialed.out;
      EXPECT_EQ(test::NotAsWritten(own.Verdicts().back(), {reply}), "");
      EXPECT_EQ(WaitingReplies(w.dos, "HISPAMSX"), std::vector<Reply>{});
      EXPECT_EQ(w.dir.Read("TWKDIAL.QID"),
                "HISPAMSX ftp://" + other.Address() + "/\r\nHISPAMSX " + reply.board + "\r\n");
    } else {
      EXPECT_EQ(WaitingReplies(w.dos, "HISPAMSX"), std::vector<Reply>{reply});
    }
  }
}

// A KEY.OUT that is a link is never read: nothing is sent, the line says why, and the file it
// points to stays as it is.
TEST(DialReplies, ALinkInPlaceOfTheRepliesSendsNothing) {
  World w;
  test::ScratchDir outside;
  StandInBoard board({"ftp"}, {test::ExamplePacketPath()});
  test::WriteConfiguration(w.dos, {Board(board.Address())});
  outside.Write("replies", EncodeReplies(TwoReplies()));
  std::filesystem::create_symlink(outside.PathOf("replies"), w.dir.PathOf("HISPAMSX.OUT"));
  Dialed dialed = w.Dial();
  EXPECT_EQ(dialed.status, 1);
  EXPECT_TRUE(std::regex_match(dialed.out,
                               std::regex("HispaMSX BBS: .* \\(HISPAMSX.OUT\\), no replies sent; "
                                          "HISPAMSX\\.QWK, 1,724 bytes in .*\n")))
      << dialed.out;
  EXPECT_EQ(board.Count("STOR"), 0);
  EXPECT_EQ(outside.Read("replies"), EncodeReplies(TwoReplies()));
}

// A board reached only by HTTP, whose QWK ID twkdial learns from its first packet, gets the
// replies written for it on that first call, after the packet.
TEST(DialReplies, AnHttpBoardGetsItsRepliesOnTheFirstCall) {
  World w;
  StandInBoard board({"http"}, {test::ExamplePacketPath()});
  test::WriteConfiguration(w.dos, {Board("http://" + board.Address())});
  for (const Reply& reply : TwoReplies()) {
    KeepReply(w.dos, "FERNHOLM", reply);
  }
  Dialed first = w.Dial();
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(
      std::regex_match(first.out, std::regex("HispaMSX BBS: 2 replies sent; HISPAMSX\\.QWK, .*\n")))
      << first.out;
  std::string log = board.Log();
  EXPECT_LT(log.find("POST received="), log.find("POST upload")) << log;
  ASSERT_EQ(board.Received().size(), 1u);
  EXPECT_EQ(test::NotAsWritten(board.Verdicts().back(), TwoReplies()), "");
  EXPECT_EQ(WaitingReplies(w.dos, "FERNHOLM"), std::vector<Reply>{});
}

// Replies of more than the 4 MiB a board takes in one REP: those that fit go, the rest wait for
// the next call, which sends them; none is refused by the board.
TEST(DialReplies, ARepHoldsWhatTheBoardTakes) {
  World w;
  StandInBoard board({"http", "--keep"}, {test::ExamplePacketPath()});
  FetchFirstPacket(w, board);
  std::vector<Reply> replies;
  std::uint32_t seed = 1;
  for (int n = 0; n < 6; ++n) {
    Reply reply = TwoReplies()[0];
    reply.id += std::to_string(n);
    for (int line = 0; line < 12000; ++line) {  // about 0.95 MiB that packs to about 0.8 MiB
      std::string text;
      for (int i = 0; i < 79; ++i) {
        seed = seed * 1664525u + 1013904223u;
        text += static_cast<char>('!' + (seed >> 24) % 94);
      }
      reply.lines.push_back(text);
    }
    replies.push_back(reply);
    KeepReply(w.dos, "FERNHOLM", reply);
  }
  Dialed first = w.Dial();
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(first.out.starts_with(
      "HispaMSX BBS: 4 replies sent; 2 more for the next call (a REP holds 4 MiB); "))
      << first.out;
  EXPECT_EQ(WaitingReplies(w.dos, "FERNHOLM"), (std::vector<Reply>{replies[4], replies[5]}));
  Dialed second = w.Dial();
  EXPECT_EQ(second.out.substr(0, second.out.find(';')), "HispaMSX BBS: 2 replies sent");
  std::vector<test::BoardVerdict> verdicts = board.Verdicts();
  ASSERT_EQ(verdicts.size(), 2u) << board.Log();
  EXPECT_EQ(verdicts[0].messages.size(), 4u);
  EXPECT_EQ(verdicts[1].packet, "REP taken");
  EXPECT_EQ(board.Count("POST upload"), 2);
}

// A damaged file of waiting replies is left as it is and sends nothing; the packet still comes.
TEST(DialReplies, ADamagedFileOfRepliesSendsNothing) {
  World w;
  StandInBoard board({"ftp"}, {test::ExamplePacketPath()});
  test::WriteConfiguration(w.dos, {Board(board.Address())});
  w.dir.Write("HISPAMSX.OUT", "Reply: x\r\n");
  Dialed dialed = w.Dial();
  EXPECT_EQ(dialed.status, 1);
  EXPECT_TRUE(std::regex_match(
      dialed.out, std::regex("HispaMSX BBS: File damaged \\(HISPAMSX.OUT\\), no replies sent; "
                             "HISPAMSX\\.QWK, 1,724 bytes in .*\n")))
      << dialed.out;
  EXPECT_EQ(w.dir.Read("HISPAMSX.OUT"), "Reply: x\r\n");
  EXPECT_EQ(board.Count("STOR"), 0);
}

// The dialer killed before each step of a call that reaches the disk: every reply waits whole
// or is gone, never half; the next call leaves none waiting and the board with all of them.
TEST(DialReplies, AKillAtEveryCommitStepLosesNoReply) {
  test::ScratchDir packets;
  StandInBoard board({"http", "--keep"}, {test::ExamplePacketPath()});
  auto prepare = [&](World& w) {
    FetchFirstPacket(w, board);
    for (const Reply& reply : TwoReplies()) {
      KeepReply(w.dos, "FERNHOLM", reply);
    }
  };
  std::vector<std::string> steps;
  {
    World w;
    prepare(w);
    w.dos.SetCommitHook([&](CommitStep step, std::string_view name) {
      steps.push_back(std::to_string(static_cast<int>(step)) + " " + std::string(name));
    });
    ASSERT_EQ(w.Dial().status, 0);
  }
  ASSERT_GE(steps.size(), 1u);
  for (std::size_t kill_at = 0; kill_at < steps.size(); ++kill_at) {
    SCOPED_TRACE("killed before " + steps[kill_at]);
    World w;
    prepare(w);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::size_t seen = 0;
      w.dos.SetCommitHook([&](CommitStep, std::string_view) {
        if (seen++ == kill_at) {
          raise(SIGKILL);
        }
      });
      w.Dial();
      _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::vector<Reply> left = WaitingReplies(w.dos, "FERNHOLM");
    EXPECT_TRUE(left == TwoReplies() || left.empty()) << left.size();
    w.Dial();
    EXPECT_EQ(WaitingReplies(w.dos, "FERNHOLM"), std::vector<Reply>{});
    EXPECT_EQ(LastReceived(board).replies, TwoReplies());
  }
  // The board knows a reply it has had by its Message-ID: each was posted once.
  std::vector<test::BoardVerdict> verdicts = board.Verdicts();
  ASSERT_FALSE(verdicts.empty());
  EXPECT_EQ(test::NotAsWritten(verdicts.front(), TwoReplies()), "");
  for (std::size_t i = 1; i < verdicts.size(); ++i) {
    for (const test::BoardMessage& message : verdicts[i].messages) {
      EXPECT_TRUE(message.outcome.starts_with("dropped: a duplicate of <")) << message.outcome;
    }
  }
}

}  // namespace
}  // namespace twk
