// SPDX-License-Identifier: MIT
// An import stopped by a full disk at start: the Viewer goes on to the system list and ends as
// ever, the notes for stderr in hand.

#include <gtest/gtest.h>

#include "scan/viewer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/packet_fixtures.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_pc.h"

namespace twk {
namespace {

using test::Lines;

TEST(HostileInputTest, AFullDiskStopsTheImportAndTheSystemListFollows) {
  test::TestPc t("<Esc>");
  t.dir.Write("twk.dt1", "DORIAN\r\nVALECOURT\r\nSECRET\r\n08:00:00\r\n\r\n");
  t.dir.Write("KEEP.001", Lines({"Kept Board", "11-01-26", " 0 ", " 0 ", " 0 ", "0", "0", "0", "0",
                                 "0", "12-01-26", "12:34:00", "0"}));
  t.dir.Write("LOWER.QWK", test::Fixture("LOWER.QWK"));
  std::vector<std::string> notes;
  int status = -1;
  {
    test::FileSizeLimit limit(100);  // the packet's message index is the first write: 86 bytes
    status = RunViewer(t.pc, notes);
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(notes, std::vector<std::string>{"LOWER.QWK: TESTBRD.004: Disk full, packet left in "
                                            "place"});
  // The system list of what is stored, after the farewell that Esc gives.
  EXPECT_NE(test::ScreenText(t.pc.video, 1, 25).find("Thank you for using Tarnwick"),
            std::string::npos)
      << test::ScreenText(t.pc.video, 1, 25);
}

}  // namespace
}  // namespace twk
