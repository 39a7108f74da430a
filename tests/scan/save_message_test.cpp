// SPDX-License-Identifier: MIT
// S in the reader keeps the message as a text file in UTF-8: in the folder the user names at the
// first S ("saved" by default), under a name made of the board, the number and the subject, and
// never over a file that is there.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/scan/browse_fixture.h"

namespace twk {
namespace {

using test::Attr;
using test::FixtureSystem;
using test::RunUntilScriptEnds;
using test::TestPc;
using test::TextAt;

const std::uint8_t kStatus = test::StatusColour();

FixtureSystem Board() {
  FixtureSystem s;
  s.name = "FERNHOLM";
  s.caller = "Dorian";
  s.messages = {{"17",
                 "12-20-26",
                 "Re: The caf\x82 / 2nd. lam",  // the first 23 characters
                 "JOHN DOE",
                 "Ada Quill",
                 {"Conf: Lighthouse (3)", "Date: Sun 2026-12-20 21:15",
                  "Subject: Re: The caf\x82 / 2nd. lamp of the northern point",
                  "It shines \xAE"
                  "again\xAF.   ",
                  "", "Ada", "   "}}};
  return s;
}

void World(TestPc& t) {
  test::WriteUser(t);
  test::WriteSystem(t.pc.dos, Board());
}

TEST(SaveMessageTest, TheMessageInUtf8UnderANameOfItsOwn) {
  TestPc t;
  World(t);
  // The first S asks for the folder; Enter alone takes "saved".
  RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>S");
  EXPECT_EQ(TextAt(t.pc.video, 15, 13, 23), "Save in (Enter: saved):");
  RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>S<Enter>");
  const std::string name = "FERNHOLM-17-Re_The_caf_2nd_lamp_of_the_northern_poin.txt";
  EXPECT_RUN(t.pc.video, 25, 2, "Saved as saved/" + name, kStatus);
  // The reader is as it was under the status line.
  EXPECT_EQ(TextAt(t.pc.video, 17, 1, 30), "Ada" + std::string(27, ' '));
  EXPECT_EQ(t.dir.Read("saved/" + name),
            "FERNHOLM Message #17\n"
            "\n"
            "From: Ada Quill                               Date: 12-20-26\n"
            "To  : JOHN DOE                                Subj: Re: The café / 2nd. lam\n"
            "\n"
            "Conf: Lighthouse (3)\n"
            "Date: Sun 2026-12-20 21:15\n"
            "Subject: Re: The café / 2nd. lamp of the northern point\n"
            "It shines «again».\n"
            "\n"
            "Ada\n"
            "\n");
  EXPECT_EQ(t.dir.Read("twk.sav"), "saved\r\n");
}

TEST(SaveMessageTest, NeverOverAFile) {
  TestPc t;
  World(t);
  t.dir.Write("twk.sav", "saved\r\n");
  mkdir(t.dir.PathOf("saved").c_str(), 0755);
  const std::string stem = "saved/FERNHOLM-17-Re_The_caf_2nd_lamp_of_the_northern_poin";
  t.dir.Write(stem + ".txt", "the user's own");
  symlink("/nonexistent", t.dir.PathOf(stem + "-2.txt").c_str());
  // No question now: the folder is named. Saved twice, two more files.
  RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>SS");
  EXPECT_RUN(t.pc.video, 25, 2, "Saved as " + stem + "-4.txt", kStatus);
  EXPECT_EQ(t.dir.Read(stem + ".txt"), "the user's own");
  EXPECT_EQ(t.dir.Read(stem + "-3.txt"), t.dir.Read(stem + "-4.txt"));
  EXPECT_TRUE(t.dir.Read(stem + "-3.txt").starts_with("FERNHOLM Message #17\n"));
}

TEST(SaveMessageTest, TheFolderTheUserNames) {
  struct Case {
    std::string typed;
    std::string status;  // the start of it
    std::string kept;    // twk.sav afterwards
  };
  const Case cases[] = {
      {"kept/mail<Enter>", "Saved as kept/mail/FERNHOLM-17-", "kept/mail\r\n"},
      {"<Esc>", "", ""},                               // nothing saved or named
      {"twk.dt1<Enter>", "twk.dt1: ", "twk.dt1\r\n"},  // a file, not a folder
  };
  for (const Case& c : cases) {
    TestPc t;
    World(t);
    RunUntilScriptEnds(t, "<Enter>6<Enter><Enter>S" + c.typed);
    EXPECT_EQ(TextAt(t.pc.video, 25, 2, static_cast<int>(c.status.size())), c.status) << c.typed;
    EXPECT_EQ(t.dir.Exists("twk.sav") ? t.dir.Read("twk.sav") : "", c.kept) << c.typed;
    if (c.typed == "twk.dt1<Enter>") {
      EXPECT_EQ(t.dir.Read("twk.dt1"), "JOHN\r\nDOE\r\nSECRET\r\n");
      EXPECT_TRUE(TextAt(t.pc.video, 25, 2, 78).find("message not saved") != std::string::npos);
    }
  }
}

}  // namespace
}  // namespace twk
