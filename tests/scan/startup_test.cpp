// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/screen.h"
#include "platform/runtime_error.h"
#include "scan/viewer.h"
#include "tests/support/as_nobody.h"
#include "tests/support/fatal_error.h"
#include "tests/support/packet_fixtures.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_pc.h"

namespace twk {
namespace {

using test::Attr;
using test::ScratchDir;
using test::ScreenText;
using test::TestPc;

// No keys are scripted, so the run must reach the farewell by itself. Had it waited for a key, the
// used-up script would have ended it with an exception instead of the 0 expected here.
TEST(ViewerStartupTest, WithoutCapturesOrSystemsItSearchesAndSaysFarewell) {
  TestPc t;
  t.dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n\r\n");
  EXPECT_EQ(RunViewer(t.pc), 0);
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 2, 22, "T a r n w i c k", Attr(12, 0));
  EXPECT_RUN(v, 5, 23, "Tarnwick Viewer -- Version 1.0 (Linux)", Attr(12, 0));
  EXPECT_EQ(ScreenText(v, 11, 13),
            "         ╔═══════════════════════════════════════════════════════════╗\n"
            "         ║          Thank you for using Tarnwick                     ║\n"
            "         ╚═══════════════════════════════════════════════════════════╝\n");
  EXPECT_RUN(v, 11, 10, "╔", Attr(11, 0));
  EXPECT_RUN(v, 12, 21, "Thank you for using Tarnwick", Attr(12, 0));
  EXPECT_EQ(t.pc.console.Row(), 17);
  EXPECT_EQ(t.pc.console.Column(), 1);
  // The names are compared as a whole list: a run that finds nothing to import may neither leave a
  // new file behind nor remove the user's own.
  EXPECT_EQ(t.dir.Names(), std::vector<std::string>{"twk.dt1"});
}

TEST(ViewerStartupTest, TheImportScreenHasTheStatusWindowAndThreeBoxes) {
  TestPc t;
  Viewer viewer(t.pc);
  // DrawImportScreen is called directly, with no start-up before it. The text on row 8 is expected
  // in the colour set here, the frames in colour 11 although 12 was current.
  t.pc.console.Color(12, 0);
  DrawImportScreen(viewer);
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 11, 42, "╔[ Status ]═", Attr(11, 0));
  EXPECT_RUN(v, 21, 76, "╝", Attr(11, 0));
  EXPECT_RUN(v, 11, 4, "╔[ System ]", Attr(11, 0));
  EXPECT_RUN(v, 15, 4, "╔[ Last Update ]", Attr(11, 0));
  EXPECT_RUN(v, 19, 4, "╔[ Latest Update ]", Attr(11, 0));
  EXPECT_RUN(v, 8, 15, "Conversion in progress... Please wait until completed", Attr(12, 0));
  EXPECT_EQ(t.pc.console.Row(), 9);
}

// Two lines in twk.dt1 are enough, as the tests below show; with one line or none the read runs
// past the end. A null dt1 leaves the file out, while an empty string writes a file of no bytes,
// and the two must give different errors.
TEST(ViewerStartupTest, UserNameFileErrorsEndTheProgram) {
  struct Case {
    const char* what;
    const char* dt1;  // nullptr: no twk.dt1
    const char* message;
  };
  const Case cases[] = {
      {"missing", nullptr, "File not found"},
      {"one line", "JOHN\r\n", "Input past end of file"},
      {"empty", "", "Input past end of file"},
  };
  for (const Case& c : cases) {
    TestPc t;
    if (c.dt1 != nullptr) {
      t.dir.Write("twk.dt1", c.dt1);
    }
    std::vector<std::string> notes;
    // The notes live outside the lambda, so what was added to them before the error broke off the
    // run can still be compared afterwards.
    test::FatalError e = test::FatalErrorOf([&] { RunViewer(t.pc, notes); });
    EXPECT_EQ(e.message, c.message) << c.what;
    EXPECT_EQ(e.file, "twk.dt1") << c.what;
    // Where nothing was set up yet, stderr says how to begin, after the error.
    EXPECT_EQ(notes, c.dt1 == nullptr ? std::vector<std::string>{"start with twksetup --init"}
                                      : std::vector<std::string>{})
        << c.what;
  }
}

// What the Viewer leaves for stderr: why nothing was shown, which captures stay and why, and what
// each system imported brought.
TEST(ViewerStartupTest, NotesSayWhatStayedInPlaceOrThatNothingWasThere) {
  // A complete user capture: thirteen lines, the fewest that are accepted, with None on the
  // fourth, where the count of new messages stands. The cases below use it where the messages must
  // count as not announced.
  const std::string user_none =
      "BRAMBLEWOOD BBS\r\nx\r\nx\r\nNone\r\nx\r\n12\r\n20\r\n03-15-90\r\n1\r\n2\r\n"
      "03-14-90\r\n10:00\r\n5\r\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> notes;  // "DIR" stands for the scratch directory
    std::vector<std::string> left;   // captures still there afterwards
    const char* fifo = nullptr;      // a name made a FIFO
  };
  const Case cases[] = {
      {"nothing at all", {}, {"no captures or system files in DIR; see twk-captures(5)"}, {}},
      {"a user capture of 5 lines",
       {{"BRAMBLEW.USR", "BRAMBLEWOOD BBS\r\nx\r\nx\r\nNone\r\nx\r\n"},
        {"BRAMBLEW.FLS", "A.ZIP\r\n"}},
       {"BRAMBLEW.USR: fewer than 13 lines, captures left in place"},
       {"BRAMBLEW.FLS", "BRAMBLEW.USR"}},
      {"an empty file capture and messages not announced",
       {{"BRAMBLEW.USR", user_none}, {"BRAMBLEW.FLS", "\r\n \r\n"}, {"BRAMBLEW.MSG", "Date: "}},
       {"BRAMBLEW.FLS: only empty lines, left in place",
        "BRAMBLEW.MSG: BRAMBLEW.USR announces no new messages, left in place",
        "BRAMBLEWOOD BBS: no new messages, no new files"},
       {"BRAMBLEW.FLS", "BRAMBLEW.MSG"}},
      {"a user capture alone is all imported",
       {{"BRAMBLEW.USR", user_none}},
       {"BRAMBLEWOOD BBS: no new messages, no new files"},
       {}},
      {"a board's packet",
       {{"FERNHOLM.QWK",
         test::ReadFile(std::string(TWK_SOURCE_DIR) + "/examples/packets/FERNHOLM.QWK")}},
       {"Fernholm Station: 7 new messages, 3 new files"},
       {}},
      // The search for captures passes over what is no file; nothing else is there to import.
      {"a user capture that is a FIFO",
       {{"BRAMBLEW.FLS", "A.ZIP\r\n"}},
       {"BRAMBLEW.USR: Path/File access error, captures of BRAMBLEW left in place"},
       {"BRAMBLEW.FLS", "BRAMBLEW.USR"},
       "BRAMBLEW.USR"},
      {"a packet that is a FIFO",
       {},
       {"FERNHOLM.QWK: Path/File access error, packet left in place"},
       {"FERNHOLM.QWK"},
       "FERNHOLM.QWK"},
  };
  for (const Case& c : cases) {
    TestPc t("<Esc>");  // leaves the system list where there is one
    t.dir.Write("twk.dt1", "JOHN\r\nDOE\r\n");
    for (const auto& [name, bytes] : c.files) {
      t.dir.Write(name, bytes);
    }
    // The FIFO is made after the plain files and has no writer. An ordinary blocking open for
    // reading would wait for one without end, so a run that opened it that way would hang here
    // instead of giving the access error.
    if (c.fifo != nullptr) {
      ASSERT_EQ(mkfifo(t.dir.PathOf(c.fifo).c_str(), 0666), 0);
    }
    std::vector<std::string> notes;
    // Captures left in place are no failure of the program: the result is 0 in every case, and the
    // notes alone tell the difference.
    EXPECT_EQ(RunViewer(t.pc, notes), 0) << c.what;
    std::vector<std::string> expected;
    // Each note is taken by value because the placeholder is replaced in the copy; the scratch
    // path is known only once the test runs. The first DIR in a note is replaced wherever it
    // stands, so a new case must not use those capitals for anything else.
    for (std::string note : c.notes) {
      if (auto at = note.find("DIR"); at != std::string::npos) {
        note.replace(at, 3, t.dir.path());
      }
      expected.push_back(note);
    }
    // The whole vector is compared, so an extra note, a missing one or a changed order fails: what
    // stayed in place comes before what a system brought.
    EXPECT_EQ(notes, expected) << c.what;
    for (const std::string& name : c.left) {
      EXPECT_TRUE(t.dir.Exists(name)) << c.what << ": " << name;
    }
  }
}

// A system file that cannot be read is left out of the list, and the note says which and why.
// Root reads every file, so the run is made as an unprivileged user.
TEST(ViewerStartupTest, ASystemFileThatCannotBeReadIsLeftOutAndNoted) {
  ScratchDir dir;
  dir.Write("twk.dt1", "JOHN\r\nDOE\r\n");
  for (const char* name : {"ALPHA", "BRAVO"}) {
    std::string lines = std::string(name) + " BBS\r\n01-15-89\r\n";
    // Name and date are the first two lines; eleven more make the thirteen of a full system file,
    // so the lack of permission is the one thing that sets ALPHA apart from BRAVO.
    for (int line = 3; line <= 13; ++line) {
      lines += " 0 \r\n";
    }
    dir.Write(std::string(name) + ".001", lines);
  }
  test::GiveToNobody(dir.path());
  // Mode 0 shuts out the owner too, so the file cannot be read although the directory has just
  // been handed to the user who makes the run.
  chmod(dir.PathOf("ALPHA.001").c_str(), 0);
  // Answers the notes and the first two rows of the Systems box, as the list showed them.
  auto run = test::AsNobody([&] {
    test::HeadlessBackend keys("");
    Pc pc(keys, dir.path());
    std::vector<std::string> notes;
    // With no keys scripted the run breaks off where the system list first waits for one. The
    // exception is swallowed here because the list is then still on the screen, ready to be read.
    try {
      RunViewer(pc, notes);
    } catch (const test::ScriptExhausted&) {
    }
    std::string out;
    for (const std::string& note : notes) {
      out += note + "\n";
    }
    // Nine columns hold exactly "BRAVO BBS". ALPHA would sort before it, so BRAVO on row 8 and
    // blanks on row 9 prove that ALPHA takes no line at all.
    return out + test::TextAt(pc.video, 8, 5, 9) + "|" + test::TextAt(pc.video, 9, 5, 9);
  });
  if (!run) {
    GTEST_SKIP() << "cannot run as an unprivileged user (uid " << test::kNobody << ")";
  }
  EXPECT_EQ(*run, "ALPHA.001: Permission denied, left out of the system list\nBRAVO BBS|         ");
}

// Draws the empty status window before each test, so rows and colours can be checked without an
// import. The viewer is built from t.pc, so t must stay declared above it.
struct StatusScreen : ::testing::Test {
  StatusScreen() { DrawWindow(t.pc, kStatusWindow, " Status ", kFrameColor); }
  TestPc t;
  Viewer viewer{t.pc};
};

TEST_F(StatusScreen, MessagesEnterAtTheBottomCutTo26Characters) {
  for (int i = 1; i <= 10; ++i) {
    ShowStatus(viewer, "line " + std::to_string(i));
  }
  const Video& v = t.pc.video;
  EXPECT_EQ(test::TextAt(v, 12, 44, 7), "line 2 ");
  EXPECT_EQ(test::TextAt(v, 20, 44, 7), "line 10");
  ShowStatus(viewer, "Searching for new messages and more");
  EXPECT_RUN(v, 20, 43, " Searching for new messages ", Attr(11, 0));
  // An empty message scrolls like any other: it blanks columns 43 to 75 of row 20 and moves the
  // message before it up to row 19.
  ShowStatus(viewer, "");
  EXPECT_EQ(test::TextAt(v, 20, 43, 33), std::string(33, ' '));
  EXPECT_EQ(test::TextAt(v, 19, 44, 26), "Searching for new messages");
  EXPECT_EQ(test::TextAt(v, 21, 42, 1), "╚");  // the frame does not scroll
  EXPECT_EQ(t.pc.console.Foreground(), 11);
}

TEST_F(StatusScreen, SystemNamesAreCentredWithHalvesToEven) {
  struct Case {
    std::string name;
    int column;
  };
  // The column is 22 less half the length, and a half goes to the even number: seven characters
  // give 18.5 and so 18, the same as eight characters.
  const Case cases[] = {
      {std::string(20, 'N'), 12}, {"EIGHTCHR", 18}, {"SEVENCH", 18}, {"", 22}, {"XY", 21},
      {std::string(32, 'L'), 6}};
  for (const Case& c : cases) {
    ShowSystemName(viewer, c.name);
    // An empty name leaves no characters to compare, so for it the cursor column below is the
    // whole check.
    if (!c.name.empty()) {
      EXPECT_RUN(t.pc.video, 12, c.column, c.name, Attr(14, 0)) << c.name;
    }
    EXPECT_EQ(t.pc.console.Column(), c.column + static_cast<int>(c.name.size())) << c.name;
  }
}

TEST_F(StatusScreen, ALongNameLeavesItsTailUnderAShorterOne) {
  ShowSystemName(viewer, std::string(30, 'L'));  // columns 7-36
  // SHORT starts at 19.5 rounded to 20 and ends in column 24. The blanks written around it reach
  // column 35, so the L in column 36 stays.
  ShowSystemName(viewer, "SHORT");
  EXPECT_EQ(test::TextAt(t.pc.video, 12, 5, 33),
            std::string(15, ' ') + "SHORT" + std::string(11, ' ') + "L ");
}

TEST(MonthNameTest, OutOfRangeMonthsAreEmpty) {
  EXPECT_EQ(MonthName(1), "January");
  EXPECT_EQ(MonthName(12), "December");
  for (int month : {0, 13, 99, -1}) {
    EXPECT_EQ(MonthName(month), "") << month;
  }
  EXPECT_EQ(MenuOption(1), "(1) List New Files Since Last On");
  // With a blank on each side these 32 characters fill the 34 columns inside the menu box; a
  // longer option would not fit its bar.
  EXPECT_EQ(MenuOption(1).size(), 32u);
  EXPECT_EQ(MenuOption(8), "");
}

}  // namespace
}  // namespace twk
