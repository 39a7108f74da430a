// SPDX-License-Identifier: MIT
// Packets of today's boards imported at start like a call of the dialer: the import screen
// follows the board's import, and the views find the messages by the board's name for the caller.

#include <gtest/gtest.h>

#include "formats/system_db.h"
#include "scan/viewer.h"
#include "tests/support/packet_fixtures.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_pc.h"

namespace twk {
namespace {

using test::Fixture;

// The status window's rows, trailing blanks removed.
std::vector<std::string> Status(const Pc& pc) {
  std::vector<std::string> rows;
  for (int row = 12; row <= 20; ++row) {
    std::string text = test::TextAt(pc.video, row, 44, 26);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

// What the import of a packet tells, as the screen shows it: the last status lines, the board's
// name and the packet's date.
TEST(PacketImportTest, APacketBecomesASystemOfItsOwn) {
  test::TestPc t;
  t.dir.Write("FERNHOLM.QWK", test::ExamplePacket());
  Viewer viewer(t.pc);
  DrawImportScreen(viewer);
  ImportCaptures(viewer, false, FindPackets(viewer));

  EXPECT_EQ(Status(t.pc),
            (std::vector<std::string>{"", "Searching for new files", "3 new files found",
                                      "Appending new files", "", "Searching for new messages",
                                      "7 new messages found", "Appending new messages", ""}));
  EXPECT_EQ(test::TextAt(t.pc.video, 12, 5, 31), Fixed("         Fernholm Station", 31));
  EXPECT_EQ(test::TextAt(t.pc.video, 16, 5, 27), Fixed("         December 20, 2026", 27));
}

// A board knows the caller by CONTROL.DAT line 7, in mixed case or as a handle: "to you" and
// "from you" find the messages by that name in any case, and by twk.dt1's name as before.
TEST(PacketImportTest, YourMessagesByTheBoardsNameForYou) {
  struct Case {
    std::string keys;  // from the system list: the board, then the option
    std::string count;
  };
  const Case cases[] = {
      {"<Enter>3<Enter>", "3"},  // Dorian Valecourt
      {"<Enter>4<Enter>", "1"},
      {"<Down><Enter>3<Enter>", "3"},  // Lamplighter
      {"<Down><Enter>4<Enter>", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    test::TestPc t;
    t.dir.Write("twk.dt1", "DORIAN\r\nVALECOURT\r\nSECRET\r\n");
    t.dir.Write("CALLER1.QWK", Fixture("CALLER1.QWK"));
    t.dir.Write("CALLER2.QWK", Fixture("CALLER2.QWK"));
    t.keys.Type(c.keys);
    EXPECT_THROW(RunViewer(t.pc), test::ScriptExhausted);
    EXPECT_EQ(test::TextAt(t.pc.video, 8, 47, 29),
              "[ " + std::string(6 - c.count.size(), ' ') + c.count + " ] Available Messages");
  }
}

}  // namespace
}  // namespace twk
