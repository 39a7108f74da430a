// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/runtime_error.h"
#include "tests/setup/setup_test_util.h"
#include "tests/support/fatal_error.h"

namespace twk::test {
namespace {

// Exercises the user parameter screen: what it shows of twk.dt1, how a pass through its four
// prompts is stored, and which input leaves the file alone. Most tests use Session, whose Run
// restarts the program on the original files, so every script repeats its keys from the main
// screen: the first c opens the parameters, the second starts the prompts. Screen, bytes and inode
// then belong to the last run, and a changed inode shows that the file was replaced.
ino_t UserFileInode(const Session& s) {
  return InodeOf(s.t->dir, "twk.dt1");
}

TEST(UserParametersTest, TheScreenShowsTheCurrentValuesWithThePasswordMasked) {
  Session s(EntryLines("A"));
  ASSERT_EQ(s.Run("<PgDn>c"), -1);
  const Video& v = s.video();
  EXPECT_EQ(ScreenText(v, 6, 24),
            "\n"
            "\n"
            "\n"
            "                     ╔[ User Parameters ]═════════════════╗\n"
            "                     ║                                    ║\n"
            "                     ║   First Name   : JOHN              ║\n"
            "                     ║   Last Name    : DOE               ║\n"
            "                     ║   Password     : ******            ║\n"
            "                     ║   Dialing Time : 08:00:00          ║\n"
            "                     ║                                    ║\n"
            "                     ╚════════════════════════════════════╝\n"
            "\n"
            "\n"
            "\n"
            "\n"
            "\n"
            "\n"
            "            [D]: Dialing Directory     [C]: Change User Parameters\n"
            "\n");
  EXPECT_RUN(v, 9, 22, "╔[ User Parameters ]", Attr(13, 0));
  EXPECT_RUN(v, 11, 26, "First Name   :", Attr(10, 0));
  EXPECT_RUN(v, 14, 26, "Dialing Time : ", Attr(10, 0));
  EXPECT_RUN(v, 11, 41, "JOHN", Attr(14, 0));
  // One asterisk stands for each character, so SECRET gives six.
  EXPECT_RUN(v, 13, 41, "******", Attr(14, 0));
  EXPECT_RUN(v, 14, 41, "08:00:00", Attr(14, 0));
  EXPECT_RUN(v, 23, 13, "[D]: Dialing Directory", Attr(15, 0));
  EXPECT_RUN(v, 2, 22, "T a r n w i c k", Attr(12, 0));  // the banner stays
  // D, d and Esc go back to the same page of the directory; other keys do nothing.
  for (const char* keys : {"<PgDn>cxX1<Enter><Up>D", "<PgDn>cd", "<PgDn>c<Esc>"}) {
    ASSERT_EQ(s.Run(keys), -1);
    EXPECT_EQ(s.Row(10).substr(0, 3), "11 ") << keys;
    EXPECT_RUN(s.video(), 7, 2, "╔[ Dialing Directory ]", Attr(13, 0)) << keys;
    EXPECT_RUN(s.video(), 23, 7, "[A]: Add Entry", Attr(15, 0)) << keys;
  }
}

TEST(UserParametersTest, AChangePassStoresUpperCaseForTheOwnerOnly) {
  // The fifth line has no prompt. A change pass writes it back without its outer blanks but does
  // not upper-case it, unlike the values typed here.
  Session s("", "john\r\ndoe\r\nsecret\r\n08:00:00\r\n  fifth value  \r\n");
  ASSERT_EQ(s.Run("cc"), -1);
  EXPECT_RUN(s.video(), 12, 24, "╔[ First Name ]", Attr(11, 0));
  EXPECT_RUN(s.video(), 13, 26, "▌", Attr(14, 0));  // typed text is yellow
  // The script ends before Enter, which holds the password prompt open with four masked characters
  // and the cursor behind them.
  ASSERT_EQ(s.Run("ccjane<Enter>roe<Enter>pass"), -1);
  EXPECT_RUN(s.video(), 12, 24, "╔[ Password ]", Attr(11, 0));
  EXPECT_RUN(s.video(), 13, 26, "****▌", Attr(14, 0));
  ASSERT_EQ(s.Run("ccjane<Enter>roe<Enter>pass<Enter>"), -1);
  EXPECT_RUN(s.video(), 12, 24, "╔[ Time to Begin Dialing ]", Attr(11, 0));
  ASSERT_EQ(s.Run("ccjane<Enter>roe<Enter>pass<Enter>23:59:59<Enter>"), -1);
  EXPECT_EQ(s.Read("twk.dt1"), "JANE\r\nROE\r\nPASS\r\n23:59:59\r\nfifth value\r\n");
  struct stat st {};
  ASSERT_EQ(stat(s.t->dir.PathOf("twk.dt1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_RUN(s.video(), 11, 41, "JANE", Attr(14, 0));
  // Seven cells are read so that a remnant of the six asterisks for the old password would show
  // after the new four.
  EXPECT_EQ(TextAt(s.video(), 13, 41, 7), "****   ");
  EXPECT_RUN(s.video(), 14, 41, "23:59:59", Attr(14, 0));
  // Replacing the file must leave no temporary or backup file behind.
  EXPECT_EQ(s.t->dir.Names(), (std::vector<std::string>{"twk.dt1", "twk.dt2"}));
}

TEST(UserParametersTest, EmptyEntriesKeepTheOldValuesButNotTheTime) {
  struct Case {
    const char* old_time;
    bool rewritten;
  };
  // An empty time is stored as 00:00:00. From 08:00:00 that changes the file, so it is replaced;
  // from 00:00:00 all values come out as they were, and the file keeps its inode.
  for (const Case& c : {Case{"08:00:00", true}, Case{"00:00:00", false}}) {
    std::string dt1 = std::string("JOHN\r\nDOE\r\nSECRET\r\n") + c.old_time + "\r\nX\r\n";
    Session s("", dt1);
    ASSERT_EQ(s.Run("cc<Enter><Enter><Enter><Enter>"), -1);
    EXPECT_EQ(s.Read("twk.dt1"), "JOHN\r\nDOE\r\nSECRET\r\n00:00:00\r\nX\r\n") << c.old_time;
    EXPECT_EQ(UserFileInode(s) != s.dt1_inode, c.rewritten) << c.old_time;
    EXPECT_RUN(s.video(), 14, 41, "00:00:00", Attr(14, 0));
  }
}

TEST(UserParametersTest, EscInAnyPromptKeepsEverything) {
  const std::string dt1 = "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\nX\r\n";
  Session s("", dt1);
  // The scripts leave from the first, third and fourth prompts. Names already confirmed with Enter
  // are dropped too, so nothing may be stored before the last prompt is confirmed.
  for (const char* keys : {"cc<Esc>", "ccjane<Esc>", "ccjane<Enter>roe<Enter>new<Esc>",
                           "ccjane<Enter>roe<Enter>new<Enter>12:00:00<Esc>"}) {
    ASSERT_EQ(s.Run(keys), -1) << keys;
    EXPECT_EQ(s.Read("twk.dt1"), dt1) << keys;
    EXPECT_EQ(TextAt(s.video(), 11, 41, 6), "JOHN  ") << keys;
    EXPECT_EQ(TextAt(s.video(), 12, 41, 6), "DOE   ") << keys;
    EXPECT_EQ(TextAt(s.video(), 13, 41, 8), "******  ") << keys;
  }
}

TEST(UserParametersTest, UnusableTimesBecomeMidnight) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // A time is kept when characters 1-2, 4-5 and 7-8 are digits within 23, 59 and 59. The
  // separators are not checked, so 12.30.45 is stored as typed, while 24:00:00 fails on the hour
  // and 7:00:00 for want of a leading zero.
  const Case cases[] = {
      {"23:59:59", "23:59:59"},
      {"00:00:00", "00:00:00"},
      {"", "00:00:00"},
      {"7:00:00", "00:00:00"},
      {"24:00:00", "00:00:00"},
      {"12:60:00", "00:00:00"},
      {"12:00:60", "00:00:00"},
      {"-1:00:00", "00:00:00"},
      {"12.30.45", "12.30.45"},
      {" 7:05: 9", "00:00:00"},
      {"AB:CD:EF", "00:00:00"},
      {"1X:2Y:3Z", "00:00:00"},
      // Every number field is two digits, so the dialer always reads eight characters.
      {" 9:30:00", "00:00:00"},
      {"+1:+2:+3", "00:00:00"},
      {"9.5:00:0", "00:00:00"},
      {"09:3 :00", "00:00:00"},
      {"1E1:00:0", "00:00:00"},
      {"12 30 45", "12 30 45"},
      {"00/59/09", "00/59/09"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckedTime(c.typed), c.stored) << c.typed;
  }
  // Typed in the field, the time is upper-cased before the check.
  Session s("", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\nX\r\n");
  // Three empty entries keep the names and the password. The time becomes 1A:2B:3C, whose pairs
  // are still not two digits, so midnight is stored.
  ASSERT_EQ(s.Run("cc<Enter><Enter><Enter>1a:2b:3c<Enter>"), -1);
  EXPECT_EQ(s.Read("twk.dt1"), "JOHN\r\nDOE\r\nSECRET\r\n00:00:00\r\nX\r\n");
}

TEST(UserParametersTest, AMissingOrShortUserFileIsFatalWhenOpened) {
  for (const char* dt1 : {"", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n"}) {
    // The constructor runs the program up to the main screen without an error even on these files:
    // start-up does not read the values, and the failure comes only when c opens the screen.
    Session s("", dt1);
    EXPECT_EQ(FatalErrorOf([&] { s.Run("c"); }).message, "Input past end of file");
  }
  // Deleted after start-up: the screen reads twk.dt1 each time it opens.
  TestPc t;
  // Setup is built directly on a directory without files, because RunSetup would stop at the
  // missing twk.dt1 before this screen could open.
  twk::Setup setup(t.pc);
  FatalError e = FatalErrorOf([&] { RunUserParameters(setup); });
  EXPECT_EQ(e.message, "File not found");
  EXPECT_EQ(e.file, "twk.dt1");
}

TEST(UserParametersTest, ValuesFromTheFileStayInTheirFieldsAndReadBackAfterAChange) {
  // A quoted first name and fifth value, a last name holding cursor-moving bytes, values longer
  // than their fields.
  const std::string dt1 = "\"SMITH, JOHN\"\r\n" +
                          std::string(
                              "DO\x1d\x1e\x1f\x1c"
                              "E\x07\tX") +
                          "\r\n" + std::string(30, 'P') + "\r\nAB:CD:EF AND MORE TEXT\r\n" +
                          "\"A,B\"\r\n";
  Session s("", dt1);
  ASSERT_EQ(s.Run("c"), -1);
  // Control bytes must appear as their code page 437 glyphs, such as 1D as ↔ and 07 as •, without
  // moving the cursor. The value field is 18 cells wide, so 30 password characters show as 18
  // asterisks and the time text is cut after MORE.
  EXPECT_EQ(ScreenText(s.video(), 11, 14),
            "                     ║   First Name   : SMITH, JOHN       ║\n"
            "                     ║   Last Name    : DO↔▲▼∟E•○X        ║\n"
            "                     ║   Password     : ******************║\n"
            "                     ║   Dialing Time : AB:CD:EF AND MORE ║\n");
  ASSERT_EQ(s.Run("cc<Enter><Enter><Enter>09:30:00<Enter>"), -1);
  // The cut is for display only: all 30 password characters return to the file, and the values
  // holding a comma are quoted again. The literal is split before E because a hex escape takes in
  // every hex digit that follows it.
  EXPECT_EQ(s.Read("twk.dt1"),
            "\"SMITH, JOHN\"\r\nDO\x1d\x1e\x1f\x1c"
            "E\x07\tX\r\n" +
                std::string(30, 'P') + "\r\n09:30:00\r\n\"A,B\"\r\n");
  UserParameters read = ReadUserParameters(s.t->pc.dos);
  EXPECT_EQ(read, (UserParameters{"SMITH, JOHN",
                                  "DO\x1d\x1e\x1f\x1c"
                                  "E\x07\tX",
                                  std::string(30, 'P'), "09:30:00", "A,B"}));
}

}  // namespace
}  // namespace twk::test
