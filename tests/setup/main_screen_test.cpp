// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "tests/setup/setup_test_util.h"
#include "tests/support/fatal_error.h"

namespace twk::test {
namespace {

// Drives RunSetup through start-up, the main screen and the exit, checking the screen, the status
// and the files. Start-up needs both twk.dt1 and twk.dt2, so the tests write them into the scratch
// directory first. Status 1 means a file was missing, 0 that Esc ended the program, and -1 from
// RunScript that it still waited for a key when the script ran out.
TEST(SetupStartTest, AMissingFileShowsTheErrorLineAndWritesNothing) {
  struct Case {
    bool dt1, dt2;
    const char* shown;
  };
  // With both files missing only TWK.DT1 is reported, so it comes first.
  const Case cases[] = {
      {false, false, "TWK.DT1"}, {false, true, "TWK.DT1"}, {true, false, "TWK.DT2"}};
  for (const Case& c : cases) {
    TestPc t;
    if (c.dt1) {
      t.dir.Write("twk.dt1", kUserFile);
    }
    if (c.dt2) {
      t.dir.Write("twk.dt2", "");
    }
    auto names = t.dir.Names();
    std::vector<std::string> notes;
    EXPECT_EQ(RunSetup(t.pc, notes), 1) << c.shown;
    // Once the terminal is given back, stderr says how to begin.
    EXPECT_EQ(notes, std::vector<std::string>{"start with twksetup --init"}) << c.shown;
    const Video& v = t.pc.video;
    EXPECT_RUN(v, 2, 22, "T a r n w i c k", Attr(12, 0));
    EXPECT_RUN(v, 5, 19, "Tarnwick System Manager -- Version 1.0 (Linux)", Attr(12, 0));
    // Twenty rows are compared: three blank ones (6 to 8), the error on row 9, and sixteen more
    // line ends for rows 10 to 25, which must be blank.
    EXPECT_EQ(ScreenText(v, 6, 25), "\n\n\nERROR - File not Found  it is " + std::string(c.shown) +
                                        "\n" + std::string(16, '\n'))
        << c.shown;
    EXPECT_RUN(v, 9, 1, "ERROR", Attr(26, 0));  // blinking light green
    // The pieces of row 9 adjoin: this one has 18 characters and fills columns 6 to 23, so the
    // next begins at 24.
    EXPECT_RUN(v, 9, 6, " - File not Found ", Attr(12, 0));
    EXPECT_RUN(v, 9, 24, " it is ", Attr(10, 0));
    EXPECT_RUN(v, 9, 31, c.shown, Attr(12, 0));
    EXPECT_EQ(t.pc.console.Row(), 12);
    EXPECT_EQ(t.pc.console.Foreground(), 7);
    EXPECT_EQ(t.dir.Names(), names);
  }
}

TEST(SetupStartTest, AnEmptyDirectoryShowsTheMainScreenWithTenFreeSlots) {
  TestPc t;
  t.dir.Write("twk.dt1", kUserFile);
  t.dir.Write("twk.dt2", "");
  EXPECT_EQ(RunScript(t, ""), -1);
  const Video& v = t.pc.video;
  // A box glyph takes several bytes in UTF-8, so the count-and-char constructor of std::string
  // cannot repeat it.
  auto repeat = [](std::string_view glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      out += glyph;
    }
    return out;
  };
  // The inside of the box is 75 cells wide, which puts the right border in column 78. The title
  // row agrees: 21 characters of title and 54 bars.
  const std::string empty_row = " ║" + std::string(75, ' ') + "║\n";
  std::string expected =
      " ╔[ Dialing Directory ]" + repeat("═", 54) + "╗\n" +
      " ║   Entry  Name                         Phone #        Baud Rate    Delay" +
      std::string(3, ' ') + "║\n" + empty_row;
  // Each slot row fills the same 75 cells: 3 blanks, 2 digits and 70 blanks. Slots 1 to 10 stand
  // on rows 10 to 19.
  for (int slot = 1; slot <= 10; ++slot) {
    expected += " ║   " + std::string(slot < 10 ? "0" : "") + std::to_string(slot) +
                std::string(70, ' ') + "║\n";
  }
  expected += empty_row + " ╚" + repeat("═", 75) + "╝\n" +
              "\n"
              "      [A]: Add Entry         [D]: Delete Entry          [C]: Change User\n"
              "      [PgDn]: Next Page      [PgUp]: Previous Page      [ESC]: Save & Exit\n";
  EXPECT_EQ(ScreenText(v, 7, 24), expected);
  EXPECT_RUN(v, 7, 2, "╔[ Dialing Directory ]═", Attr(13, 0));
  EXPECT_RUN(v, 21, 78, "╝", Attr(13, 0));
  EXPECT_RUN(v, 8, 6, "Entry  Name", Attr(10, 0));
  EXPECT_RUN(v, 10, 6, "01" + std::string(68, ' '), Attr(11, 0));
  EXPECT_RUN(v, 23, 7, "[A]: Add Entry", Attr(15, 0));
  EXPECT_RUN(v, 24, 7, "[PgDn]: Next Page", Attr(15, 0));
  EXPECT_EQ(TextAt(v, 22, 1, 80), std::string(80, ' '));  // no notice
  EXPECT_EQ(t.pc.console.Foreground(), 11);               // the prompts inherit it
}

TEST(SetupStartTest, OtherKeysDoNothingAndEscWithoutAChangeLeavesTheFile) {
  Session s(EntryLines("Zeta") + EntryLines("Alpha"));
  // The Session constructor has already run an empty script, so this is the screen before any key.
  std::string main_screen = ScreenText(s.video(), 1, 25);
  ASSERT_EQ(s.Run("xyzXeE19 <Enter><Bksp><Up><Down><Home><F1><Tab>"), -1);
  EXPECT_EQ(ScreenText(s.video(), 1, 25), main_screen);
  EXPECT_EQ(s.Run("xyz<Up><Esc>"), 0);
  EXPECT_EQ(ScreenText(s.video(), 1, 25), std::string(25, '\n'));
  EXPECT_TRUE(s.Untouched());  // not even rewritten
}

TEST(SetupStartTest, ADirectoryEndingInsideAnEntryIsFatal) {
  TestPc t;
  t.dir.Write("twk.dt1", kUserFile);
  // A is a whole entry of four lines, while B stops after two, so the file ends where its third
  // line is due.
  t.dir.Write("twk.dt2", EntryLines("A") + "B\r\n555\r\n");
  FatalError e = FatalErrorOf([&] { RunScript(t, ""); });
  EXPECT_EQ(e.message, "Input past end of file");
  EXPECT_EQ(e.file, "twk.dt2");
}

}  // namespace
}  // namespace twk::test
