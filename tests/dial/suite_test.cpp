// SPDX-License-Identifier: MIT
// The three programs as a suite: twksetup says whom to call and as whom, twkdial calls two
// stand-in boards, twkscan imports what it brought and lists both boards with their messages.

#include <gtest/gtest.h>

#include "dial/dialer.h"
#include "platform/headless/headless_backend.h"
#include "scan/viewer.h"
#include "setup/setup_state.h"
#include "tests/dial/stand_in_board.h"
#include "tests/support/screen_text.h"

namespace twk {
namespace {

using test::StandInBoard;

// Runs a program on the headless PC in the directory until its keys run out.
template <typename Program>
std::string ScreenAfter(const std::string& directory, std::string_view keys, Program program) {
  test::HeadlessBackend backend(keys);
  Pc pc(backend, directory);
  try {
    program(pc);
  } catch (const test::ScriptExhausted&) {
  }
  return test::ScreenText(pc.video, 1, 25);
}

TEST(Suite, SetupNamesTwoBoardsDialBringsTheirPacketsScanListsThem) {
  StandInBoard ftp({"ftp", "--list", "FERNHOLM.qwk"}, {test::ExamplePacketPath()});
  StandInBoard http({"http", "--name", "TESTBRD.qwk"}, {test::FixturePacketPath("HEADERS.QWK")});
  test::ScratchDir dir;
  Dos dos(dir.path());
  ASSERT_TRUE(InitDataDirectory(dos).created);

  std::string keys =
      "ccDorian<Enter>Valecourt<Enter>secret<Enter>08:00:00<Enter>d"
      "aFernholm Station<Enter>127.0.0.1:" +
      std::to_string(ftp.port()) +
      "<Enter>2400<Enter>1<Enter>"
      "aTest Board<Enter>http://127.0.0.1:" +
      std::to_string(http.port()) + "<Enter>2400<Enter>1<Enter><Esc>";
  ScreenAfter(dir.path(), keys, [](Pc& pc) { EXPECT_EQ(RunSetup(pc), 0); });

  DialOptions options;
  options.now = true;
  EXPECT_EQ(RunDialer(dos, options, stdout, stderr).status, 0);
  EXPECT_TRUE(dir.Exists("FERNHOLM.QWK"));
  EXPECT_TRUE(dir.Exists("TESTBRD.QWK"));

  std::string list = ScreenAfter(dir.path(), "", [](Pc& pc) { RunViewer(pc); });
  EXPECT_NE(list.find("Fernholm Station"), std::string::npos) << list;
  EXPECT_NE(list.find("Test Board"), std::string::npos) << list;
  EXPECT_FALSE(dir.Exists("FERNHOLM.QWK"));  // imported

  // Each board's messages, option 6 of its menu: all messages.
  for (const char* down : {"", "<Down>"}) {
    std::string messages = ScreenAfter(dir.path(), std::string(down) + "<Enter>6<Enter>",
                                       [](Pc& pc) { RunViewer(pc); });
    EXPECT_EQ(messages.find("No Messages Available"), std::string::npos) << messages;
  }
}

}  // namespace
}  // namespace twk
