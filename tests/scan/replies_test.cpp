// SPDX-License-Identifier: MIT
// Replies on a packet board: R in the reader and E in the lists hand the terminal to the user's
// editor (a script as VISUAL, run without a terminal by the headless backend), the screen comes
// back as it was, and the reply waits for twkdial; O lists the waiting ones, Enter opens one
// again, D and Y delete it. A system of captures has none of these keys.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "formats/reply_store.h"
#include "tests/scan/browse_fixture.h"
#include "tests/support/reply_print.h"

namespace twk {
namespace {

using test::Attr;
using test::FixtureSystem;
using test::RunUntilScriptEnds;
using test::ScreenText;
using test::TestPc;
using test::TextAt;

const std::uint8_t kStatus = Attr(14, 0);

FixtureSystem Board() {
  return test::PacketBoard();
}

void WriteBoard(TestPc& t, FixtureSystem s, const std::string& caller) {
  test::WriteUser(t);
  s.caller = caller;
  test::WriteSystem(t.pc.dos, s);
}

// VISUAL as a shell script for one test: it keeps a copy of the file it was given and runs
// `edit` on "$1".
class Editor {
 public:
  explicit Editor(const std::string& edit) {
    std::string script = "#!/bin/sh\ncp \"$1\" " + dir_.PathOf("given") + "\n" + edit + "\n";
    dir_.Write("editor", script);
    chmod(dir_.PathOf("editor").c_str(), 0755);
    setenv("VISUAL", dir_.PathOf("editor").c_str(), 1);
  }
  ~Editor() { unsetenv("VISUAL"); }
  bool Ran() const { return dir_.Exists("given"); }
  std::string Given() const { return dir_.Read("given"); }

 private:
  test::ScratchDir dir_;
};

// The screen after the keys, rows 1 to 24.
std::string ScreenAfter(const FixtureSystem& s, const std::string& caller,
                        const std::string& keys) {
  TestPc t;
  WriteBoard(t, s, caller);
  RunUntilScriptEnds(t, keys);
  return ScreenText(t.pc.video, 1, 24);
}

TEST(RepliesTest, RInTheReaderKeepsTheReplyAndTheScreenComesBack) {
  struct Case {
    const char* what;
    std::string edit;
    std::string status;
    bool kept;
  };
  const Case cases[] = {
      {"text added", "printf 'Thanks for the news.\\n' >> \"$1\"",
       "Reply kept; 1 reply waits for twkdial", true},
      {"left unchanged", "true", "Left unchanged: no reply kept", false},
      {"emptied", ": > \"$1\"", "No text: no reply kept", false},
      {"the editor fails", "exit 1", "The editor ended with status 1: no reply kept", false},
      {"no such editor", "exec /nonexistent/editor \"$1\"", "The editor did not run: no reply kept",
       false},
  };
  const std::string open_reader = "<Enter>6<Enter><Enter>";
  const std::string unchanged = ScreenAfter(Board(), "Dorian", open_reader + "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor editor(c.edit);
    TestPc t;
    WriteBoard(t, Board(), "Dorian");
    RunUntilScriptEnds(t, open_reader + "R");
    ASSERT_TRUE(editor.Ran());
    EXPECT_EQ(
        editor.Given(),
        "To: Ada Quill\nSubject: Re: The lighthouse\nConference: Lighthouse (3)\nPrivate: no\n\n"
        "On 12-20-26 Ada Quill wrote:\n> It shines again.\n\n");
    EXPECT_EQ(ScreenText(t.pc.video, 1, 24), unchanged);
    EXPECT_RUN(t.pc.video, 25, 2, c.status, kStatus);
    std::vector<Reply> waiting = WaitingReplies(t.pc.dos, "FERNHOLM");
    ASSERT_EQ(waiting.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      const Reply& reply = waiting[0];
      EXPECT_EQ(reply.to, "Ada Quill");
      EXPECT_EQ(reply.from, "Dorian");
      EXPECT_EQ(reply.subject, "Re: The lighthouse");
      EXPECT_EQ(reply.conference, 3);
      EXPECT_EQ(reply.replied_to, "17");
      EXPECT_TRUE(
          std::regex_match(reply.date + " " + reply.time,
                           std::regex("[01][0-9]-[0-3][0-9]-[0-9][0-9] [0-2][0-9]:[0-5][0-9]")));
      EXPECT_EQ(reply.lines,
                (std::vector<std::string>{"On 12-20-26 Ada Quill wrote:", "> It shines again.", "",
                                          "Thanks for the news."}));
    }
  }
  // The status line goes with the next key.
  Editor editor("true");
  TestPc t;
  WriteBoard(t, Board(), "Dorian");
  RunUntilScriptEnds(t, open_reader + "Rx");
  EXPECT_EQ(TextAt(t.pc.video, 25, 1, 40), std::string(40, ' '));
}

// A board whose files keep the key of its name from an earlier version: its replies wait under
// its BBS ID, the name twkdial looks for them by, and O lists them from there.
TEST(RepliesTest, RepliesWaitUnderTheBoardsId) {
  Editor editor("printf 'Yes.\\n' >> \"$1\"");
  TestPc t;
  FixtureSystem s = Board();
  WriteBoard(t, s, "Dorian");
  SystemFile file = ReadSystemFile(t.pc.dos, SystemFileName(s.key()));
  file.bbs_id = "LAMPHOUSE";
  WriteSystemFile(t.pc.dos, SystemFileName(s.key()), file);
  RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>R<Esc>O");
  EXPECT_EQ(WaitingReplies(t.pc.dos, "LAMPHOUS").size(), 1u);
  EXPECT_TRUE(WaitingReplies(t.pc.dos, "FERNHOLM").empty());
  EXPECT_EQ(TextAt(t.pc.video, 8, 47, 26), "[      1 ] Waiting Replies");
}

// A reply is tied to the board that handed out its board's QWK ID last, by twkdial's record;
// one too long for any reply packet is not kept, and its file stays where the line says.
TEST(RepliesTest, AReplyIsTiedToItsBoardAndOneTooLongIsNotKept) {
  FixtureSystem s = Board();
  auto write = [&](TestPc& t) {
    WriteBoard(t, s, "Dorian");
    SystemFile file = ReadSystemFile(t.pc.dos, SystemFileName(s.key()));
    file.bbs_id = "FERNHOLM";
    WriteSystemFile(t.pc.dos, SystemFileName(s.key()), file);
    t.dir.Write("TWKDIAL.QID",
                "FERNHOLM http://fernholm.example:80/qwk.ssjs\r\nHISPAMSX ftp://other:21/\r\n"
                "FERNHOLM ftp://fernholm.example:21/\r\n");
  };
  {
    Editor editor("printf 'Yes.\\n' >> \"$1\"");
    TestPc t;
    write(t);
    RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>R");
    std::vector<Reply> waiting = WaitingReplies(t.pc.dos, "FERNHOLM");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].board, "ftp://fernholm.example:21/");
  }
  test::ScratchDir kept;
  Editor editor("head -c 4300000 /dev/zero | tr '\\0' x | fold -w 79 >> \"$1\"; echo \"$1\" > " +
                kept.PathOf("name"));
  TestPc t;
  write(t);
  RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>R");
  EXPECT_EQ(TextAt(t.pc.video, 25, 2, 51), "Too long for a reply packet (4 MiB): the text stays");
  EXPECT_FALSE(t.dir.Exists("FERNHOLM.OUT"));
  std::string name = kept.Read("name");
  name.pop_back();
  EXPECT_TRUE(std::filesystem::exists(name));
  std::filesystem::remove(name);
}

// E writes a new message to All in the conference of the entry under the bar; O lists the
// waiting replies, Enter opens the one under the bar again, D then Y deletes it, and Esc goes
// back to the list.
TEST(RepliesTest, NewMessagesAndTheListOfWaitingReplies) {
  TestPc t;
  WriteBoard(t, Board(), "Dorian");
  {
    Editor editor("printf 'Lamp wanted.\\n' >> \"$1\"");
    RunUntilScriptEnds(t, "<Enter>6<Enter><Down>E");
    EXPECT_EQ(editor.Given(), "To: All\nSubject: \nConference: Swap Meet (12)\nPrivate: no\n\n");
  }
  std::vector<Reply> waiting = WaitingReplies(t.pc.dos, "FERNHOLM");
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].to, "All");
  EXPECT_EQ(waiting[0].conference, 12);
  EXPECT_EQ(waiting[0].replied_to, "");
  Reply second = waiting[0];
  second.id = "second";
  second.to = "Ada Quill";
  second.subject = "A second";
  KeepReply(t.pc.dos, "FERNHOLM", second);

  TestPc list;
  WriteBoard(list, Board(), "Dorian");
  list.dir.Write("FERNHOLM.OUT", t.dir.Read("FERNHOLM.OUT"));
  RunUntilScriptEnds(list, "<Enter>6<Enter>O");
  EXPECT_EQ(TextAt(list.pc.video, 7, 1, 40), "╔[ Replies waiting for FERNHOLM ]═══════");
  EXPECT_EQ(TextAt(list.pc.video, 8, 47, 34), "[      2 ] Waiting Replies       ║");
  EXPECT_EQ(TextAt(list.pc.video, 9, 1, 80),
            "║ To                         Subject                              Conference   ║");
  // A new message without a subject waits until it has one.
  EXPECT_EQ(TextAt(list.pc.video, 11, 2, 78),
            " All                        (waits: no subject)                  12           ");
  EXPECT_RUN(list.pc.video, 11, 2, " All", Attr(0, 7));
  EXPECT_EQ(TextAt(list.pc.video, 12, 2, 40), " Ada Quill                  A second    ");

  {
    Editor editor("sed -i 's/^Subject: .*/Subject: Changed/' \"$1\"");
    TestPc edit;
    WriteBoard(edit, Board(), "Dorian");
    edit.dir.Write("FERNHOLM.OUT", list.dir.Read("FERNHOLM.OUT"));
    RunUntilScriptEnds(edit, "<Enter>6<Enter>O<Down><Enter>");
    EXPECT_TRUE(editor.Given().starts_with("To: Ada Quill\nSubject: A second\nConference: 12\n"));
    std::vector<Reply> changed = WaitingReplies(edit.pc.dos, "FERNHOLM");
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].subject, "Changed");
    EXPECT_NE(changed[1].id, "second");  // a reply of its own, should the first have gone
    EXPECT_EQ(TextAt(edit.pc.video, 12, 2, 40), " Ada Quill                  Changed     ");
  }

  TestPc del;
  WriteBoard(del, Board(), "Dorian");
  del.dir.Write("FERNHOLM.OUT", list.dir.Read("FERNHOLM.OUT"));
  RunUntilScriptEnds(del, "<Enter>6<Enter>O<Down>D");
  EXPECT_RUN(del.pc.video, 25, 2, "Delete the reply to Ada Quill? (Y/N)", kStatus);
  // N keeps it; Y deletes it, and the bar stays on the last line of the list.
  TestPc again;
  WriteBoard(again, Board(), "Dorian");
  again.dir.Write("FERNHOLM.OUT", list.dir.Read("FERNHOLM.OUT"));
  RunUntilScriptEnds(again, "<Enter>6<Enter>O<Down>DnDy");
  EXPECT_EQ(WaitingReplies(again.pc.dos, "FERNHOLM").size(), 1u);
  EXPECT_RUN(again.pc.video, 25, 2, "Reply deleted", kStatus);
  EXPECT_RUN(again.pc.video, 11, 2, " All", Attr(0, 7));
  EXPECT_EQ(TextAt(again.pc.video, 12, 2, 10), std::string(10, ' '));
  // The last one deleted, the message list comes back.
  TestPc last;
  WriteBoard(last, Board(), "Dorian");
  last.dir.Write("FERNHOLM.OUT", again.dir.Read("FERNHOLM.OUT"));
  RunUntilScriptEnds(last, "<Enter>6<Enter>ODY");
  EXPECT_FALSE(last.dir.Exists("FERNHOLM.OUT"));
  EXPECT_EQ(TextAt(last.pc.video, 7, 1, 40), "╔[ Messages for FERNHOLM ]══════════════");
  EXPECT_RUN(last.pc.video, 11, 2, "■17 ", Attr(0, 7));  // not read yet
}

// A system of captures answers nothing: R, E and O are ignored, as any key without a meaning;
// so is O on a board with no reply waiting but for its notice.
TEST(RepliesTest, ASystemOfCapturesHasNoReplyKeys) {
  Editor editor("printf 'x\\n' >> \"$1\"");
  struct Case {
    std::string keys;
    std::string ignored;  // the same place with a key that means nothing
  };
  const Case cases[] = {
      {"<Enter>6<Enter><Enter>R", "<Enter>6<Enter><Enter>x"},
      {"<Enter>6<Enter>E", "<Enter>6<Enter>x"},
      {"<Enter>6<Enter>O", "<Enter>6<Enter>x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(ScreenAfter(Board(), "", c.keys), ScreenAfter(Board(), "", c.ignored));
  }
  EXPECT_FALSE(editor.Ran());
  EXPECT_NE(ScreenAfter(Board(), "Dorian", "<Enter>6<Enter>O").find("No Replies Waiting"),
            std::string::npos);
}

}  // namespace
}  // namespace twk
