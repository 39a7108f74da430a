// SPDX-License-Identifier: MIT
// The key window ("?" or F1) of every screen: the keys it names, and the screen as it was once
// a key has closed it.

#include <gtest/gtest.h>

#include "formats/reply_store.h"
#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::FixtureSystem;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

// A board of packets (its caller named, its messages in conferences) or a system of captures,
// with files and messages; one reply waits on the board.
void WriteWorld(TestPc& t, bool packets) {
  FixtureSystem s;
  s.name = "FERNHOLM";
  s.files = test::NumberedFiles(3);
  s.messages = {{"17",
                 "12-20-26",
                 "The lighthouse",
                 "JOHN DOE",
                 "Ada Quill",
                 {"Conf: Lighthouse (3)", "It shines again."}}};
  test::WriteUser(t);
  test::WriteSystem(t.pc.dos, s);
  if (packets) {
    SystemFile file = ReadSystemFile(t.pc.dos, "FERNHOLM.001");
    file.caller = "Dorian";
    WriteSystemFile(t.pc.dos, "FERNHOLM.001", file);
    KeepReply(t.pc.dos, "FERNHOLM",
              Reply{"1",
                    3,
                    "Ada Quill",
                    "Dorian",
                    "Re: The lighthouse",
                    "17",
                    "12-21-26",
                    "09:15",
                    {"Good."}});
  }
}

// The screen's bytes, page 0: characters and attributes.
std::string Memory(const Video& video) {
  std::string bytes;
  for (std::size_t i = 0; i < kRows * kColumns * 2; ++i) {
    bytes += static_cast<char>(video.Peek(i));
  }
  return bytes;
}

// The key names of the window, "|" between them, read from its rows.
std::string NamedKeys(const Video& video) {
  std::string keys;
  for (int row = 1; row <= kRows; ++row) {
    if (TextAt(video, row, 15, 1) != "║") {
      continue;
    }
    std::string name = TextAt(video, row, 17, 18);
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    keys += (keys.empty() ? "" : "|") + name;
  }
  return keys;
}

TEST(KeyWindowTest, EveryScreenNamesItsKeysAndComesBackAsItWas) {
  struct Case {
    const char* screen;
    bool packets;
    std::string keys;  // to the screen
    std::string named;
  };
  const Case cases[] = {
      {"system list", true, "", "Up, Down|Enter|Y|?, F1|Esc"},
      {"menu of a board", true, "<Enter>", "Up, Down, 1-7|Enter|B|?, F1|Esc"},
      {"menu of captures", false, "<Enter>", "Up, Down, 1-7|Enter|?, F1|Esc"},
      {"file listing of a board", true, "<Enter>2<Enter>",
       "Up, Down|PgUp, PgDn|Home, End|/|D|Q|?, F1|Esc"},
      {"file listing of captures", false, "<Enter>2<Enter>",
       "Up, Down|PgUp, PgDn|Home, End|/|?, F1|Esc"},
      {"message list of a board", true, "<Enter>6<Enter>",
       "Up, Down|PgUp, PgDn|Home, End|Enter|C|/|T|N|M, then Y|E|O|?, F1|Esc"},
      {"message list of captures", false, "<Enter>3<Enter>",
       "Up, Down|PgUp, PgDn|Home, End|Enter|C|/|?, F1|Esc"},
      {"reader of a board", true, "<Enter>6<Enter><Enter>",
       "Up, Down|PgUp, PgDn|Home, End|Right, +|Left, -|N|P|], [|R|S|A|?, F1|Esc"},
      {"reader of captures", false, "<Enter>6<Enter><Enter>",
       "Up, Down|PgUp, PgDn|Home, End|Right, +|Left, -|S|?, F1|Esc"},
      {"waiting replies", true, "<Enter>6<Enter>O",
       "Up, Down, PgUp,|PgDn, Home, End|Enter|D, then Y|?, F1|Esc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    for (const char* help : {"?", "<F1>"}) {
      TestPc open;
      WriteWorld(open, c.packets);
      RunUntilScriptEnds(open, c.keys + help);
      EXPECT_EQ(NamedKeys(open.pc.video), c.named) << help;
      EXPECT_NE(test::ScreenText(open.pc.video, 1, 25).find("[ Keys ]"), std::string::npos);
    }
    TestPc before;
    WriteWorld(before, c.packets);
    RunUntilScriptEnds(before, c.keys);
    TestPc closed;
    WriteWorld(closed, c.packets);
    RunUntilScriptEnds(closed, c.keys + "?z");
    EXPECT_EQ(Memory(closed.pc.video), Memory(before.pc.video));
    EXPECT_EQ(closed.pc.video.CursorRow(), before.pc.video.CursorRow());
    EXPECT_EQ(closed.pc.video.CursorColumn(), before.pc.video.CursorColumn());
  }
}

}  // namespace
}  // namespace twk
