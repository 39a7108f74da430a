// SPDX-License-Identifier: MIT
// The import screen: the status window, the System box and the date boxes follow the import of
// the captures, and start-up imports before the system list.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scan/viewer.h"
#include "tests/support/capture_lines.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_pc.h"

namespace twk {
namespace {

using test::Attr;
using test::SystemLines;
using test::TestPc;
using test::UserLines;

// Start-up's part and the import: the import screen drawn, the search standing on the first user
// capture, every waiting set of captures imported. `on_screen` runs once the screen is drawn.
void ImportAll(Pc& pc, const std::function<void()>& on_screen = nullptr) {
  // The search state lives in the viewer, so one viewer has to serve both FindFirst and
  // ImportCaptures.
  Viewer viewer(pc);
  DrawImportScreen(viewer);
  // This is the one moment when a test can put something on the drawn screen before the import
  // writes over it.
  if (on_screen) {
    on_screen();
  }
  // A failed ASSERT returns from this helper alone: the caller goes on with nothing imported and
  // its own checks fail as well. It also obliges the helper to return void.
  ASSERT_EQ(FindFirst(pc, viewer.find, "*.usr", 0), 0);
  ImportCaptures(viewer);
}

// Gives each test a PC with its own directory and screen. Tests that loop over cases build a
// separate TestPc per case, since files and status lines of one case would otherwise show up in
// the next.
struct ImportTest : ::testing::Test {
  // In the banner's colour, as start-up leaves it.
  void Import() {
    t.pc.console.Color(12, 0);
    ImportAll(t.pc);
  }
  // The status window's rows 12-20, columns 44-69, trailing blanks removed.
  std::vector<std::string> Status() const {
    std::vector<std::string> rows;
    for (int row = 12; row <= 20; ++row) {
      std::string text = test::TextAt(t.pc.video, row, 44, 26);
      // In a blank row find_last_not_of answers npos, and npos + 1 wraps to 0, so the whole text
      // is erased and the row becomes an empty string.
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
    return rows;
  }

  TestPc t;
};

// What the import of three systems tells, as the screen shows it: the last status lines, the
// last system's name and dates.
TEST_F(ImportTest, ThreeSystemsBecomeTheirDatabases) {
  test::ThreeSystems().Write(t.dir);
  Import();
  EXPECT_EQ(Status(),
            (std::vector<std::string>{"", "Searching for new files", "3 new files found",
                                      "Appending new files", "", "Searching for new messages",
                                      "1 new messages found", "Appending new messages", ""}));
  const Video& v = t.pc.video;
  EXPECT_RUN(v, 19, 44, "Appending new messages", Attr(11, 0));
  EXPECT_RUN(v, 12, 14, "CHARLIE, THE BBS", Attr(14, 0));  // the capture's line 1
  EXPECT_RUN(v, 16, 14, "January 5, 1989", Attr(11, 0));
  EXPECT_RUN(v, 20, 14, "December 25, 1988", Attr(11, 0));
}

TEST(ImportStartupTest, StartUpImportsWaitingCapturesBeforeTheSystemList) {
  TestPc t;  // no keys: the system list, waiting for one, ends the run
  t.dir.Write("twk.dt1", "JOHN\r\nDOE\r\n");
  t.dir.Write("KEY.USR", UserLines("KEY", "None"));
  // Running out of keys is the expected end of this run, so that exception alone is swallowed;
  // anything else still fails the test.
  try {
    RunViewer(t.pc);
  } catch (const test::ScriptExhausted&) {
  }
  EXPECT_EQ(t.dir.Read("KEY.001"), SystemLines("KEY", 0, 0, 0));
  EXPECT_FALSE(t.dir.Exists("KEY.USR"));
}

TEST_F(ImportTest, TheDatesAreShownCentredInTheirBoxes) {
  struct Case {
    std::string date;
    std::string shown;
    int column;
  };
  // The columns fit 22 minus half the length, rounded down, with the day counted as two digits:
  // "January 05, 1989" has 16 characters and starts at 14, "September 30, 1990" has 18 and starts
  // at 13. Years 80 to 90 read as 19xx here, 00, 26 and 79 as 20xx. A month outside 1 to 12 has no
  // name, and short dates are cut into whatever parts they have.
  const Case cases[] = {
      {"01-05-89", "January 5, 1989", 14},
      {"12-25-88", "December 25, 1988", 14},
      {"09-30-90", "September 30, 1990", 13},
      {"12-20-26", "December 20, 2026", 14},
      {"01-01-00", "January 1, 2000", 14},
      {"12-31-79", "December 31, 2079", 14},
      {"01-01-80", "January 1, 1980", 14},
      {"00-10-90", " 10, 1990", 18},
      {"13-01-90", " 1, 1990", 18},
      {"5", "May , 195", 18},
      {"", " , 19", 20},
  };
  for (const Case& c : cases) {
    TestPc pc;
    pc.dir.Write("KEY.USR", UserLines("KEY", "None", c.date, "12-25-88"));
    ImportAll(pc.pc, [&] {
      // A longer date shown before must not leave its tail.
      pc.pc.console.Locate(16, 5);
      pc.pc.console.Print(std::string(27, '#'));
    });
    // Rebuilds all 27 columns of the box from column 5, blanks included, so a single # left on
    // either side of the date fails the comparison.
    std::string expected = std::string(static_cast<std::size_t>(c.column - 5), ' ') + c.shown;
    expected.resize(27, ' ');
    EXPECT_EQ(test::TextAt(pc.pc.video, 16, 5, 27), expected) << c.date;
    EXPECT_EQ(test::AttrAt(pc.pc.video, 16, c.column), Attr(11, 0)) << c.date;
  }
}

}  // namespace
}  // namespace twk
