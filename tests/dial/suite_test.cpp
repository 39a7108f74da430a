// SPDX-License-Identifier: MIT
// The three programs as a suite: twksetup says whom to call and as whom, twkdial calls two
// stand-in boards, twkscan imports what it brought and lists both boards with their messages;
// an answer to a message of each goes to its board on the next call.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "dial/dialer.h"
#include "formats/qwk_reply.h"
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

  // R on the first message of each board, an editor that adds a line; then the next call.
  test::ScratchDir tools;
  tools.Write("editor", "#!/bin/sh\nprintf 'Thanks.\\n' >> \"$1\"\n");
  chmod(tools.PathOf("editor").c_str(), 0755);
  setenv("VISUAL", tools.PathOf("editor").c_str(), 1);
  for (const char* down : {"", "<Down>"}) {
    std::string reader = ScreenAfter(dir.path(), std::string(down) + "<Enter>6<Enter><Enter>R",
                                     [](Pc& pc) { RunViewer(pc); });
    EXPECT_NE(reader.find("Reply kept; 1 reply waits for twkdial"), std::string::npos) << reader;
  }
  unsetenv("VISUAL");
  EXPECT_EQ(RunDialer(dos, options, stdout, stderr).status, 0);
  for (const StandInBoard* board : {&ftp, &http}) {
    std::vector<std::string> received = board->Received();
    ASSERT_EQ(received.size(), 1u) << board->Log();
    Dos boards(DirectoryOf(received[0]));
    ReplyPacket got = ReadReplyPacket(
        boards.OpenFile(received[0].substr(received[0].rfind('/') + 1)), dir.path());
    ASSERT_EQ(got.replies.size(), 1u);
    EXPECT_EQ(got.replies[0].lines.back(), "Thanks.");
    EXPECT_EQ(got.replies[0].from, "DORIAN VALECOURT");
    EXPECT_EQ(got.bbs_id, board == &ftp ? "FERNHOLM" : "TESTBRD");
  }
}

}  // namespace
}  // namespace twk
