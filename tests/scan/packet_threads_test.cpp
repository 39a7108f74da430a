// SPDX-License-Identifier: MIT
// Threads over two calls of a board, from the packet pairs tools/make_packets.py writes (THRnA,
// THRnB): each pair imported as two calls, then the list of all messages in thread order, and P,
// ] and [ in the reader.

#include <gtest/gtest.h>

#include "tests/scan/browse_fixture.h"
#include "tests/support/packet_fixtures.h"

namespace twk {
namespace {

using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

// The subjects of the list's first rows as thread order shows them, "|" between.
std::string Tree(const Video& video, int rows) {
  std::string tree;
  for (int row = 11; row < 11 + rows; ++row) {
    std::string subject = TextAt(video, row, 50, 23);
    tree += (row == 11 ? "" : "|") + subject.substr(0, subject.find_last_not_of(' ') + 1);
  }
  return tree;
}

TEST(PacketThreadsTest, ConversationsOverTwoCalls) {
  struct Case {
    int pair;
    const char* what;
    std::string tree;
    std::string keys;    // in the reader, from the list in thread order
    std::string opened;  // the reader's title then
    std::string status;
  };
  const Case cases[] = {
      {1, "the parent first", "Lamp|  Re: Lamp", "<Down><Enter>P", "#10 ]", ""},
      {2, "the parent in a later packet", "Ferry|  Re: Ferry", "<Down><Enter>P", "#20 ]", ""},
      {3, "a parent never sent", "Hello|Re: Gone", "<Down><Enter>P", "#31 ]", "Parent not stored"},
      {4, "by FTN REPLY", "Echo|  Re: Echo", "<Enter>]", "#41 ]", ""},
      {5, "by the number only", "Tide|  Re: Tide", "<Down><Enter>[", "#50 ]", ""},
      {6, "two conferences with the same numbers", "In one|In two|  Re: In two",
       "<Down><Down><Enter>P", "#60 ]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPc t;
    test::WriteUser(t);
    for (const char* call : {"A", "B"}) {
      const std::string name = "THR" + std::to_string(c.pair) + call + ".QWK";
      t.dir.Write(name, test::Fixture(name));
      test::HeadlessBackend keys("<Esc>");
      Pc pc(keys, t.dir.path());
      EXPECT_EQ(RunViewer(pc), 0);
      EXPECT_FALSE(t.dir.Exists(name));
    }
    const int rows = static_cast<int>(std::count(c.tree.begin(), c.tree.end(), '|')) + 1;
    RunUntilScriptEnds(t, "<Enter>6<Enter>T");
    EXPECT_EQ(Tree(t.pc.video, rows + 1), c.tree + "|");
    RunUntilScriptEnds(t, "<Enter>6<Enter>T" + c.keys);
    std::string title = TextAt(t.pc.video, 7, 2, 40);
    EXPECT_NE(title.find("Message " + c.opened), std::string::npos) << title;
    EXPECT_EQ(TextAt(t.pc.video, 25, 2, static_cast<int>(c.status.size())), c.status);
  }
}

}  // namespace
}  // namespace twk
