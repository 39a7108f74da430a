// SPDX-License-Identifier: MIT
// The replies waiting for a board: what the file holds, the changes of two programs at once,
// a kill at every step that reaches the disk, and no write through a link.

#include "formats/reply_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/headless/scratch_dir.h"
#include "tests/support/reply_print.h"

namespace twk {
namespace {

// Puts replies through EncodeReplies and DecodeReplies, then through KeepReply, DeleteReply and
// RemoveSentReplies on a board's .OUT file in a scratch directory, reading the result back with
// WaitingReplies. Later tests fork real processes, first to change one file at the same time, then
// to die inside a change. Numbered gives equal replies for the same number and lines, so expected
// lists can be built anew; an even number leaves replied_to empty, while 3 gives 103.
Reply Numbered(int n, std::vector<std::string> lines = {"text"}) {
  return {"id" + std::to_string(n),
          n,
          "All",
          "Dorian",
          "Subject " + std::to_string(n),
          n % 2 == 0 ? "" : std::to_string(100 + n),
          "03-14-24",
          "21:07",
          std::move(lines)};
}

TEST(ReplyStore, HoldsAnyBytesAndRefusesWhatIsNotWhole) {
  static constexpr char kOdd[] = "nul \0, eof \x1A, line end \xCF\x80, blanks  ";
  std::vector<Reply> replies{
      Numbered(1, {std::string(kOdd, sizeof kOdd - 1), "", "Reply: not a reply", "Lines: 9"}),
      Numbered(2, {}),
  };
  replies[1].to = "To: and CR\rLF\n";
  std::string bytes = EncodeReplies(replies);
  auto read = DecodeReplies(bytes);
  ASSERT_TRUE(read.has_value());
  replies[1].to = "To: and CR LF ";  // a value stays on its line
  EXPECT_EQ(*read, replies);
  EXPECT_EQ(DecodeReplies(""), std::vector<Reply>{});
  // What a reply is beyond its first fields: the board it goes to, private, the Message-ID
  // answered; a file of the earlier version lacks them and keeps code page 437.
  Reply more = Numbered(4, {"caf\xC3\xA9"});
  more.board = "ftp://127.0.0.1:2121/";
  more.is_private = true;
  more.in_reply_to = "<17@fernholm>";
  EXPECT_EQ(DecodeReplies(EncodeReplies(std::vector<Reply>{more})), std::vector<Reply>{more});
  std::string earlier = EncodeReplies(std::vector<Reply>{Numbered(5, {"caf\x82"})});
  earlier.erase(earlier.find("Board: "), earlier.find("Lines: ") - earlier.find("Board: "));
  EXPECT_EQ(DecodeReplies(earlier), std::vector<Reply>{Numbered(5, {"caf\xC3\xA9"})});

  const std::string whole = EncodeReplies(std::vector<Reply>{Numbered(3, {"one", "two"})});
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case damaged[] = {
      {"cut inside a line", whole.substr(0, whole.size() - 3)},
      {"cut after a line", whole.substr(0, whole.size() - 5)},
      {"fewer lines than counted",
       whole.substr(0, whole.find("Lines: 2")) + "Lines: 3" + whole.substr(whole.find("\r\none"))},
      {"a field missing", whole.substr(whole.find("\r\n") + 2)},
      {"a conference that is no number",
       "Reply: x\r\nConference: one\r\n" + whole.substr(whole.find("To: "))},
      {"a line end that is LF alone", "Reply: x\nConference: 1\n"},
      // A sign would read as a number that writes back otherwise: -0 as 0.
      {"a count of -0",
       whole.substr(0, whole.find("Lines: 2")) + "Lines: -0" + whole.substr(whole.find("\r\none"))},
      {"a conference of -0", "Reply: x\r\nConference: -0\r\n" + whole.substr(whole.find("To: "))},
      {"a conference of +1", "Reply: x\r\nConference: +1\r\n" + whole.substr(whole.find("To: "))},
      {"private neither yes nor no", whole.substr(0, whole.find("Private: ")) + "Private: maybe" +
                                         whole.substr(whole.find("\r\nIn-Reply-To"))},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeReplies(c.bytes).has_value());
  }
}

TEST(ReplyStore, ChangesKeepTheOthersAndTheLastGoesWithTheFile) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  for (int n = 1; n <= 3; ++n) {
    KeepReply(dos, "Hispa", Numbered(n));
  }
  Reply changed = Numbered(2, {"changed"});
  changed.id = "id2b";
  // The last argument is the id of the reply to replace; the new one has another id yet takes the
  // old one's place in the order.
  KeepReply(dos, "Hispa", changed, "id2");
  EXPECT_EQ(WaitingReplies(dos, "HISPA"), (std::vector<Reply>{Numbered(1), changed, Numbered(3)}));

  // Sent: 1, 2 as it was before the change, 3. Added meanwhile: 4. Changed meanwhile: 2.
  std::vector<Reply> sent{Numbered(1), Numbered(2), Numbered(3)};
  KeepReply(dos, "Hispa", Numbered(4));
  // Replies 1 and 3 match what was sent and go. The one now called id2b stays, since its new text
  // was not sent, and so does 4, which is not in the list.
  EXPECT_EQ(RemoveSentReplies(dos, "Hispa", sent), 2u);
  EXPECT_EQ(WaitingReplies(dos, "Hispa"), (std::vector<Reply>{changed, Numbered(4)}));

  DeleteReply(dos, "Hispa", "id2b");
  DeleteReply(dos, "Hispa", "gone already");
  EXPECT_EQ(RemoveSentReplies(dos, "Hispa", std::vector<Reply>{Numbered(4)}), 1u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  // Without a file nothing is removed, and none is made.
  EXPECT_EQ(RemoveSentReplies(dos, "Hispa", sent), 0u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST(ReplyStore, ADamagedFileOrALinkIsLeftAsItIs) {
  test::ScratchDir dir;
  test::ScratchDir outside;
  Dos dos(dir.path());
  dir.Write("HISPA.OUT", "Reply: x\r\n");
  EXPECT_THROW(WaitingReplies(dos, "HISPA"), DamagedReplies);
  EXPECT_THROW(KeepReply(dos, "HISPA", Numbered(1)), DamagedReplies);
  EXPECT_THROW(DeleteReply(dos, "HISPA", "x"), DamagedReplies);
  EXPECT_EQ(dir.Read("HISPA.OUT"), "Reply: x\r\n");

  outside.Write("target", EncodeReplies(std::vector<Reply>{Numbered(1)}));
  for (const std::string& target : {outside.PathOf("target"), outside.PathOf("absent")}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(dir.PathOf("HISPA.OUT"));
    std::filesystem::create_symlink(target, dir.PathOf("HISPA.OUT"));
    EXPECT_THROW(WaitingReplies(dos, "HISPA"), RuntimeError);  // never read through it
    EXPECT_THROW(KeepReply(dos, "HISPA", Numbered(2)), RuntimeError);
    EXPECT_THROW(RemoveSentReplies(dos, "HISPA", std::vector<Reply>{Numbered(1)}), RuntimeError);
  }
  EXPECT_EQ(outside.Read("target"), EncodeReplies(std::vector<Reply>{Numbered(1)}));
  EXPECT_EQ(outside.Names(), std::vector<std::string>{"target"});
}

// The key replies wait under, however it is worked out; the record of the QWK ID each board
// handed out last, by its address; and which replies go to which board.
TEST(ReplyStore, RepliesWaitByQwkIdAndGoToTheirBoard) {
  EXPECT_EQ(RepliesKey("HispaMSX"), "HISPAMSX");
  EXPECT_EQ(RepliesKey("The Quantum Hole"), "THE_QUAN");
  EXPECT_EQ(RepliesKey("", "FERNHOLM"), "FERNHOLM");  // a board's files of an earlier version

  test::ScratchDir dir;
  Dos dos(dir.path());
  RememberBoardId(dos, "ftp://a:21/", "HISPAMSX");
  RememberBoardId(dos, "http://b:80/qwk.ssjs", "hispamsx");
  RememberBoardId(dos, "ftp://c:21/", "FERNHOLM");
  RememberBoardId(dos, "ftp://a:21/", "HISPAMSX");  // a handed out the latest packet
  EXPECT_EQ(dir.Read("TWKDIAL.QID"),
            "hispamsx http://b:80/qwk.ssjs\r\nFERNHOLM ftp://c:21/\r\nHISPAMSX ftp://a:21/\r\n");
  EXPECT_EQ(BoardOfId(dos, "HispaMSX"), "ftp://a:21/");
  EXPECT_EQ(BoardOfId(dos, "NONE"), "");
  EXPECT_EQ(BoardIdOf(dos, "http://b:80/qwk.ssjs"), "hispamsx");

  std::vector<BoardId> ids = BoardIds(dos);
  Reply tied = Numbered(1);
  tied.board = "http://b:80/qwk.ssjs";
  Reply untied = Numbered(2);
  struct Case {
    const Reply& reply;
    std::string address, qwk_id;
    bool goes;
  };
  const Case cases[] = {
      {tied, "http://b:80/qwk.ssjs", "HISPAMSX", true},
      {tied, "ftp://a:21/", "HISPAMSX", false},    // the same QWK ID on another entry
      {untied, "ftp://a:21/", "HISPAMSX", false},  // two boards hand it out: tied to none
      {untied, "ftp://c:21/", "FERNHOLM", true},
      {untied, "ftp://d:21/", "NEWBOARD", true},  // a board not yet in the record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + " " + c.reply.board);
    EXPECT_EQ(RepliesGoTo(c.reply, ids, c.address, c.qwk_id), c.goes);
  }

  // The record is never read or written through a link.
  test::ScratchDir outside;
  outside.Write("ids", "HISPAMSX ftp://elsewhere/\r\n");
  std::filesystem::remove(dir.PathOf("TWKDIAL.QID"));
  std::filesystem::create_symlink(outside.PathOf("ids"), dir.PathOf("TWKDIAL.QID"));
  EXPECT_EQ(BoardIds(dos), std::vector<BoardId>{});
  EXPECT_THROW(RememberBoardId(dos, "ftp://a:21/", "HISPAMSX"), RuntimeError);
  EXPECT_EQ(outside.Read("ids"), "HISPAMSX ftp://elsewhere/\r\n");
}

// Four processes add 25 replies each at the same time: every one is kept.
TEST(ReplyStore, ProgramsChangingAtOnceLoseNothing) {
  test::ScratchDir dir;
  std::vector<pid_t> children;
  for (int child = 0; child < 4; ++child) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Dos dos(dir.path());
      for (int n = 0; n < 25; ++n) {
        // Ids run from 0 to 24, 100 to 124 and so on, so no two children share one and the set
        // below must reach 100.
        KeepReply(dos, "HISPA", Numbered(child * 100 + n));
      }
      // Ends the child at once, so it runs neither the remaining tests nor the destructors of
      // objects copied from the parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
  }
  Dos dos(dir.path());
  std::set<std::string> ids;
  for (const Reply& reply : WaitingReplies(dos, "HISPA")) {
    ids.insert(reply.id);
  }
  EXPECT_EQ(ids.size(), 100u);
}

// Each change killed before each of its steps that reach the disk: the replies are those before
// it or those after it, each whole, and nothing else is left.
TEST(ReplyStore, AKillAtEveryCommitStepLeavesTheRepliesBeforeOrAfter) {
  using Change = std::function<void(Dos&)>;
  const std::vector<Reply> before{Numbered(1), Numbered(2)};
  Reply changed = Numbered(2, {"changed"});
  changed.id = "id2b";
  struct Case {
    const char* what;
    std::vector<Reply> before;
    Change change;
    std::vector<Reply> after;
  };
  const Case cases[] = {
      {"the first reply",
       {},
       [](Dos& dos) { KeepReply(dos, "HISPA", Numbered(1)); },
       {Numbered(1)}},
      {"one more",
       before,
       [](Dos& dos) { KeepReply(dos, "HISPA", Numbered(3)); },
       {Numbered(1), Numbered(2), Numbered(3)}},
      {"a change",
       before,
       [&](Dos& dos) { KeepReply(dos, "HISPA", changed, "id2"); },
       {Numbered(1), changed}},
      {"a delete", before, [](Dos& dos) { DeleteReply(dos, "HISPA", "id1"); }, {Numbered(2)}},
      {"some sent",
       before,
       [](Dos& dos) { RemoveSentReplies(dos, "HISPA", std::vector<Reply>{Numbered(2)}); },
       {Numbered(1)}},
      {"all sent", before, [&](Dos& dos) { RemoveSentReplies(dos, "HISPA", before); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty start means no file at all, not an empty one.
    auto prepare = [&](const test::ScratchDir& dir) {
      if (!c.before.empty()) {
        dir.Write("HISPA.OUT", EncodeReplies(c.before));
      }
    };
    std::size_t steps = 0;
    {
      test::ScratchDir dir;
      prepare(dir);
      Dos dos(dir.path());
      // A first run without a kill counts the steps, so the loop below can stop at each.
      dos.SetCommitHook([&](CommitStep, std::string_view) { ++steps; });
      c.change(dos);
      ASSERT_EQ(WaitingReplies(dos, "HISPA"), c.after);
    }
    ASSERT_GE(steps, 1u);
    for (std::size_t kill_at = 0; kill_at < steps; ++kill_at) {
      SCOPED_TRACE("killed before step " + std::to_string(kill_at));
      test::ScratchDir dir;
      prepare(dir);
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        Dos dos(dir.path());
        std::size_t seen = 0;
        dos.SetCommitHook([&](CommitStep, std::string_view) {
          // With 3 steps, kill_at takes 0, 1 and 2, and 0 dies at the first call. SIGKILL cannot
          // be caught, so no destructor tidies up.
          if (seen++ == kill_at) {
            raise(SIGKILL);
          }
        });
        c.change(dos);
        // Reached only if the kill never came; the parent's check for a signal then fails.
        _exit(3);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      Dos dos(dir.path());
      // Clears what a killed change may have left behind, before the names are checked.
      dos.RemoveStaleTemporaries();
      std::vector<Reply> left = WaitingReplies(dos, "HISPA");
      EXPECT_TRUE(left == c.before || left == c.after) << left.size();
      // No name at all passes too, as when the last reply has gone with its file.
      for (const std::string& name : dir.Names()) {
        EXPECT_EQ(name, "HISPA.OUT");
      }
    }
  }
}

}  // namespace
}  // namespace twk
