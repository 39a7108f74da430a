// SPDX-License-Identifier: MIT
// What the user has read of a packet board: a message opened in the reader is read, the lists
// sign the unread ones, N finds the next, M and Y mark a whole list read, the system list counts
// the unread ones, and the marks outlive the run, even one killed while it writes them. A system
// of captures keeps none and looks as it always did.

#include "formats/read_marks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/scan/browse_fixture.h"
#include "tests/scan/second_call.h"
#include "tests/support/killed_run.h"

namespace twk {
namespace {

using test::Attr;
using test::FixtureSystem;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

const std::uint8_t kStatus = test::StatusColour();

// Messages 1 to `count` on a board of packets.
FixtureSystem Board(int count = 5, std::string name = "FERNHOLM") {
  FixtureSystem s;
  s.name = std::move(name);
  s.caller = "Dorian";
  s.messages = test::NumberedMessages(count);
  return s;
}

// Column 2 of the list's rows 11 to 10 + count: the sign of each entry.
std::string Signs(const Video& video, int count) {
  std::string signs;
  for (int row = 11; row < 11 + count; ++row) {
    signs += TextAt(video, row, 2, 1) == "■" ? '*' : '.';
  }
  return signs;
}

// Runs the Viewer in the directory through the keys to its end (the keys end it).
void RunToTheEnd(const test::ScratchDir& dir, std::string_view keys, const CommitHook& hook = {}) {
  test::HeadlessBackend backend(keys);
  Pc pc(backend, dir.path());
  pc.dos.SetCommitHook(hook);
  EXPECT_EQ(RunViewer(pc), 0);
}

TEST(ReadMarksTest, WhatWasReadStaysReadForTheNextRun) {
  TestPc first;
  test::WriteUser(first);
  test::WriteSystem(first.pc.dos, Board());
  // Messages 2 and 4 read, the Viewer ended.
  RunToTheEnd(first.dir,
              "<Enter>6<Enter><Down><Enter><Esc><Down><Down><Enter><Esc><Esc><Esc><Esc>");
  ASSERT_TRUE(first.dir.Exists("FERNHOLM.MRK"));

  TestPc second;
  second.dir.Write("twk.dt1", first.dir.Read("twk.dt1"));
  for (const char* name : {"FERNHOLM.001", "FERNHOLM.003", "FERNHOLM.004", "FERNHOLM.MRK"}) {
    second.dir.Write(name, first.dir.Read(name));
  }
  // The system list counts three unread, in yellow, before the date.
  RunUntilScriptEnds(second, "");
  EXPECT_EQ(TextAt(second.pc.video, 8, 4, 37), " FERNHOLM                 3 01-15-89 ");
  // The list signs 1, 3 and 5; N from 1 goes to 3, then 5, then round to 1.
  RunUntilScriptEnds(second, "<Enter>6<Enter>");
  EXPECT_EQ(Signs(second.pc.video, 5), "*.*.*");
  for (const auto& [keys, bar_row] : {std::pair{"N", 13}, {"NN", 15}, {"NNN", 11}}) {
    TestPc again;
    again.dir.Write("twk.dt1", first.dir.Read("twk.dt1"));
    for (const char* name : {"FERNHOLM.001", "FERNHOLM.003", "FERNHOLM.004", "FERNHOLM.MRK"}) {
      again.dir.Write(name, first.dir.Read(name));
    }
    RunUntilScriptEnds(again, "<Enter>6<Enter>" + std::string(keys));
    EXPECT_EQ(test::AttrAt(again.pc.video, bar_row, 10), Attr(0, 7)) << keys;
  }
}

TEST(ReadMarksTest, NInTheReaderOpensTheNextUnreadAndSaysWhenNoneIsLeft) {
  TestPc t;
  test::WriteUser(t);
  test::WriteSystem(t.pc.dos, Board(3));
  // 1 is read on opening, N opens 2, N opens 3; then none is left.
  RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>NN");
  EXPECT_EQ(TextAt(t.pc.video, 7, 2, 23), "[ FERNHOLM Message #3 ]");
  RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>NNN");
  EXPECT_RUN(t.pc.video, 25, 2, "No unread messages", kStatus);
  // Back in the list, all three read; N says the same there.
  RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>NN<Esc>N");
  EXPECT_EQ(Signs(t.pc.video, 3), "...");
  EXPECT_RUN(t.pc.video, 25, 2, "No unread messages", kStatus);
  EXPECT_EQ(TextAt(t.pc.video, 13, 3, 1), "3");  // the bar on the entry last read
}

TEST(ReadMarksTest, MThenYMarksTheWholeListRead) {
  struct Case {
    std::string keys;
    std::string signs;
  };
  const Case cases[] = {
      {"M", "****"},  // asks first
      {"Mn", "****"}, {"M<Esc>", "****"}, {"My", "...."}, {"MY", "...."},
  };
  for (const Case& c : cases) {
    TestPc t;
    test::WriteUser(t);
    test::WriteSystem(t.pc.dos, Board(4));
    RunUntilScriptEnds(t, "<Enter>6<Enter>" + c.keys);
    EXPECT_EQ(Signs(t.pc.video, 4), c.signs) << c.keys;
    if (c.keys == "M") {
      EXPECT_RUN(t.pc.video, 25, 2, "Mark all 4 messages of the list read? (Y/N)", kStatus);
    }
  }
  // The marks of a list limited to a conference are those of its messages alone.
  TestPc t;
  test::WriteUser(t);
  FixtureSystem s = Board(4);
  for (int n = 0; n < 4; ++n) {
    s.messages[static_cast<std::size_t>(n)].text = {"Conf: " + std::to_string(n % 2 + 1), "Text"};
  }
  test::WriteSystem(t.pc.dos, s);
  RunUntilScriptEnds(t, "<Enter>6<Enter>C<Down><Down><Enter>My<Esc><Esc><Enter>6<Enter>");
  EXPECT_EQ(Signs(t.pc.video, 4), "*.*.");
}

TEST(ReadMarksTest, ASystemOfCapturesKeepsNoMarks) {
  TestPc t;
  test::WriteUser(t);
  FixtureSystem s = Board(3);
  s.caller.clear();
  test::WriteSystem(t.pc.dos, s);
  RunToTheEnd(t.dir, "<Enter>6<Enter><Enter><Esc>NMy<Esc><Esc><Esc>");
  EXPECT_FALSE(t.dir.Exists("FERNHOLM.MRK"));
  RunUntilScriptEnds(t, "<Enter>6<Enter>N");
  EXPECT_EQ(Signs(t.pc.video, 3), "...");
  EXPECT_EQ(TextAt(t.pc.video, 25, 1, 80), std::string(80, ' '));
  RunUntilScriptEnds(t, "");
  EXPECT_EQ(TextAt(t.pc.video, 8, 4, 37), " FERNHOLM                   01-15-89 ");
}

// Three lists are left, each after reading one message, the marks written each time: a kill
// before any step of those writes leaves a whole file, with the marks of every list left before.
TEST(ReadMarksTest, AKillWhileTheMarksAreWrittenLosesNoMarkOfAnotherList) {
  const std::string keys =
      "<Enter>6<Enter><Enter><Esc><Esc>"           // 1 read, list left
      "3<Enter><Down><Enter><Esc><Esc>"            // option 3: 2 read
      "6<Enter><End><Enter><Esc><Esc><Esc><Esc>";  // 5 read; the end
  auto world = [](const test::ScratchDir& dir) {
    dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n");
    Dos dos(dir.path());
    test::WriteSystem(dos, Board());
  };
  // Which records are read after each write of the marks.
  const std::vector<std::string> after = {"1", "12", "125"};
  test::ScratchDir clean;
  world(clean);
  std::vector<std::string> steps;
  RunToTheEnd(clean, keys, [&](CommitStep step, std::string_view name) {
    if (name == "FERNHOLM.MRK") {
      steps.push_back(test::StepName(step, name));
    }
  });
  ASSERT_EQ(steps.size() % after.size(), 0u);
  const std::size_t per_write = steps.size() / after.size();
  ASSERT_GE(per_write, 2u);  // the data to disk, then the rename

  auto read_in = [](const test::ScratchDir& dir) {
    std::string read;
    ReadMarks marks = ReadMarks::Decode(dir.Read("FERNHOLM.MRK"));
    for (int n = 1; n <= 5; ++n) {
      read += marks.IsRead(n) ? std::to_string(n) : "";
    }
    return read;
  };
  for (std::size_t kill_at = 0; kill_at < steps.size(); ++kill_at) {
    SCOPED_TRACE("killed before the " + steps[kill_at] + " " + std::to_string(kill_at));
    test::ScratchDir dir;
    world(dir);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::size_t seen = 0;
      try {
        RunToTheEnd(dir, keys, [&](CommitStep, std::string_view name) {
          if (name == "FERNHOLM.MRK" && seen++ == kill_at) {
            raise(SIGKILL);
          }
        });
      } catch (...) {
      }
      _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::size_t write = kill_at / per_write;
    if (write == 0 && !dir.Exists("FERNHOLM.MRK")) {
      continue;  // killed before the first file was in place
    }
    // The file reads whole: the marks before the write, or after it.
    ASSERT_TRUE(dir.Read("FERNHOLM.MRK").starts_with("TWKREAD1"));
    std::string read = read_in(dir);
    EXPECT_TRUE((write > 0 && read == after[write - 1]) || read == after[write]) << read;
    // The next run finds it so, and leaves no temporary file behind.
    RunToTheEnd(dir, "<Esc>");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"FERNHOLM.001", "FERNHOLM.002", "FERNHOLM.003",
                                                     "FERNHOLM.004", "FERNHOLM.MRK", "twk.dt1"}));
  }
}

}  // namespace
}  // namespace twk
