// SPDX-License-Identifier: MIT
// The dialer against stand-in boards on 127.0.0.1, in-process: boards shaped like today's FTP
// and HTTP packet servers, and the faults a call can meet. Every run must leave the directory
// with the packets it kept and nothing else.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "dial/dialer.h"
#include "tests/dial/dial_world.h"
#include "tests/dial/stand_in_board.h"
#include "tests/support/file_size_limit.h"

namespace twk {
namespace {

using test::Board;
using test::Dialed;
using test::StandInBoard;
using test::World;

class DialTest : public ::testing::Test, public World {};

// A board like Synchronet's FTP server: the packet under its listed name, then nothing new;
// a packet already there keeps its name and the next one takes .QW0.
TEST_F(DialTest, FtpBoardHandsOutItsPacketOnceAndNothingNewAfter) {
  StandInBoard board({"ftp"}, {test::ExamplePacketPath(), test::ExamplePacketPath()});
  test::WriteConfiguration(dos, {Board(board.Address())});
  dir.Write("HISPAMSX.QWK", "the packet of an earlier call");

  Dialed first = Dial();
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(std::regex_match(first.out, std::regex("HispaMSX BBS: HISPAMSX\\.QW0, 1,724 bytes "
                                                     "in [0-9]+\\.[0-9] s\n")))
      << first.out;
  EXPECT_EQ(dir.Read("HISPAMSX.QW0"), test::ReadText(test::ExamplePacketPath()));
  EXPECT_EQ(dir.Read("HISPAMSX.QWK"), "the packet of an earlier call");

  Dial();
  Dialed last = Dial();
  EXPECT_EQ(last.out, "HispaMSX BBS: nothing new\n");
  EXPECT_EQ(last.status, 0);
  EXPECT_EQ(Left(),
            (std::set<std::string>{"HISPAMSX.QWK", "HISPAMSX.QW0", "HISPAMSX.QW1", "TWKDIAL.QID"}));
  EXPECT_EQ(board.Count("LOGIN DORIAN VALECOURT"), 3);
}

// Like Mystic's: the listing names the packet in lower case; stored under the upper-case name.
// A telephone number is passed over with a line, and fails nothing.
TEST_F(DialTest, LowerCaseListingAndTelephoneNumbers) {
  StandInBoard board({"ftp", "--list", "hispamsx.qwk", "--list", "files.txt"},
                     {test::ExamplePacketPath()});
  test::WriteConfiguration(
      dos, {Board("555-1234 (2400)", "Old Board"), Board("ftp://" + board.Address() + "/")});
  Dialed dialed = Dial();
  EXPECT_EQ(dialed.status, 0);
  EXPECT_EQ(dialed.out.substr(0, dialed.out.find('\n')),
            "Old Board: a telephone number, passed over: twkdial calls boards on the internet");
  EXPECT_EQ(Left(), (std::set<std::string>{"HISPAMSX.QWK", "TWKDIAL.QID"}));
  EXPECT_EQ(board.Log().find("RETR hispamsx.qwk") != std::string::npos, true) << board.Log();
}

// A wrong password is refused once and not tried again; ~/.netrc's entry for the host gives the
// board's own login in place of twk.dt1's.
TEST_F(DialTest, RefusedLoginIsNotRetriedAndNetrcGivesTheBoardsOwn) {
  StandInBoard board({"ftp", "--user", "dorian", "--password", "board-own"},
                     {test::ExamplePacketPath()});
  test::WriteConfiguration(dos, {Board(board.Address())});
  Dialed refused = Dial();
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "HispaMSX BBS: login refused (530 Authentication failed.)\n");
  EXPECT_LT(refused.seconds, 1.0);  // a second try would come after the entry's delay, 1 s

  test::ScratchDir home;
  home.Write(".netrc",
             "machine other.example login x password y\n"
             "machine 127.0.0.1\n  login dorian\n  password \"board-own\"\n"
             "default login anonymous password guest\n");
  std::filesystem::permissions(home.PathOf(".netrc"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
  DialOptions options = Options();
  options.netrc_path = home.PathOf(".netrc");
  EXPECT_EQ(Dial(options).status, 0);
  EXPECT_EQ(Left(), (std::set<std::string>{"HISPAMSX.QWK", "TWKDIAL.QID"}));
}

// The HTTP packet interface: GET with Basic authentication, the name from Content-Disposition,
// the POST that confirms the length, 204 for nothing new, 401 for a wrong password.
TEST_F(DialTest, HttpPacketInterface) {
  StandInBoard board({"http", "--name", "Hispa.qwk"}, {test::ExamplePacketPath()});
  std::string address = "http://" + board.Address();
  test::WriteConfiguration(dos, {Board(address)});
  Dialed got = Dial();
  EXPECT_EQ(got.status, 0) << got.out;
  EXPECT_EQ(dir.Read("HISPA.QWK"), test::ReadText(test::ExamplePacketPath()));
  EXPECT_EQ(board.Log(), "GET /qwk.ssjs\nPOST received=1724\n");
  EXPECT_EQ(board.Pending(), 0u);

  EXPECT_EQ(Dial().out, "HispaMSX BBS: nothing new\n");
  test::WriteConfiguration(dos, {Board(address)}, "WRONG");
  Dialed refused = Dial();
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "HispaMSX BBS: login refused (HTTP/1.1 401 Unauthorized)\n");
  // The QWK ID of the packet, for the replies of the next call.
  EXPECT_EQ(Left(), (std::set<std::string>{"HISPA.QWK", "TWKDIAL.QID"}));
  EXPECT_EQ(dir.Read("TWKDIAL.QID"), "FERNHOLM " + address + "/qwk.ssjs\r\n");
}

// TLS: the board's certificate is verified; --cacert trusts the test's own authority. A
// certificate that does not verify is no busy board: no second try, nothing kept.
TEST(Dial, TlsCertificatesAreVerified) {
  test::ScratchDir keys;
  test::MakeCertificate(keys);
  struct Case {
    std::string kind;
    std::string scheme;
    std::set<std::string> kept;
  };
  for (const Case& c : {Case{"ftp", "ftps://", {"HISPAMSX.QWK", "TWKDIAL.QID"}},
                        Case{"http", "https://", {"HISPAMSX.QWK", "TWKDIAL.QID"}}}) {
    SCOPED_TRACE(c.scheme);
    World w;
    StandInBoard board({c.kind, "--tls", keys.PathOf("cert.pem"), keys.PathOf("key.pem")},
                       {test::ExamplePacketPath()});
    test::WriteConfiguration(w.dos, {Board(c.scheme + board.Address())});
    Dialed untrusted = w.Dial();
    EXPECT_EQ(untrusted.status, 1);
    EXPECT_NE(untrusted.out.find("certificate"), std::string::npos) << untrusted.out;
    EXPECT_EQ(untrusted.out.find("tried"), std::string::npos) << untrusted.out;
    EXPECT_TRUE(w.Left().empty());

    DialOptions options = w.Options();
    options.ca_file = keys.PathOf("cert.pem");
    Dialed trusted = w.Dial(options);
    EXPECT_EQ(trusted.status, 0) << trusted.out;
    EXPECT_EQ(w.Left(), c.kept);
  }
}

// What goes wrong on a call, and what each leaves: the packets kept (none but a whole, checked
// one), the line, and on the board whether the packet was retrieved at all.
TEST(Dial, FaultsLeaveNoPacketButAWholeOne) {
  struct Case {
    const char* what;
    std::vector<std::string> server;  // empty: no server, a closed port
    std::string packet;
    std::vector<std::string> present;  // files there before the call
    long size_limit;                   // bytes the process may write, 0 for no limit
    const char* line;                  // a regular expression for the board's line
    std::set<std::string> kept;
    int retrievals;  // RETR on the board
    double at_least_s;
  };
  const std::string good = test::ExamplePacketPath();
  std::vector<std::string> eleven{"HISPAMSX.QWK"};
  for (char digit = '0'; digit <= '9'; ++digit) {
    eleven.push_back(std::string("hispamsx.qw") + digit);
  }
  const Case cases[] = {
      {"refused port", {}, "", {}, 0, ".*connect.*\\(tried 3 times\\)", {}, 0, 2.0},
      {"closed mid-transfer, then whole",
       {"ftp", "--drop-first"},
       good,
       {},
       0,
       "HISPAMSX\\.QWK, 1,724 bytes in .*",
       {"HISPAMSX.QWK"},
       2,
       1.0},
      // Given up after the connect limit, not tried again: the boards after it are called.
      {"never answers", {"silent"}, "", {}, 0, "the board did not answer within 2 s", {}, 0, 2.0},
      {"damaged packet",
       {"ftp"},
       test::FixturePacketPath("DAMAGED.QWK"),
       {},
       0,
       "damaged packet, not kept: Damaged archive .*",
       {},
       1,
       0},
      {"MESSAGES.DAT cut short",
       {"ftp"},
       test::FixturePacketPath("CUT.QWK"),
       {},
       0,
       "damaged packet, not kept: MESSAGES.DAT cut short .*",
       {},
       1,
       0},
      {"eleven packets waiting",
       {"ftp"},
       good,
       eleven,
       0,
       "HISPAMSX\\.QWK and HISPAMSX\\.QW0 to HISPAMSX\\.QW9 are all taken: start twkscan "
       "first.*",
       {eleven.begin(), eleven.end()},
       0,
       0},
      {"full disk",
       {"ftp"},
       good,
       {},
       1000,
       "Disk full \\(HISPAMSX\\.QWK\\), nothing kept",
       {},
       1,
       0},
      // The check needs no room beyond the packet's: its MESSAGES.DAT unpacks to 100 MB.
      {"room for the packet alone",
       {"ftp"},
       test::FixturePacketPath("BLANKS.QWK"),
       {},
       1 << 20,
       "HISPAMSX\\.QWK, 307,492 bytes in .*",
       {"HISPAMSX.QWK"},
       1,
       0},
      {"listed as ../x.qwk",
       {"ftp", "--list", "../x.qwk"},
       good,
       {},
       0,
       "X\\.QWK, .*",
       {"X.QWK"},
       1,
       0},
      {"listed as /x.qwk",
       {"ftp", "--list", "/x.qwk"},
       good,
       {},
       0,
       "X\\.QWK, .*",
       {"X.QWK"},
       1,
       0},
      {"no packet listed",
       {"ftp", "--list", "README.TXT"},
       good,
       {},
       0,
       "no packet offered",
       {},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    std::optional<StandInBoard> board;
    std::string address = "127.0.0.1:" + std::to_string(test::ClosedPort());
    if (!c.server.empty()) {
      board.emplace(c.server, c.packet.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.packet});
      address = board->Address();
    }
    test::WriteConfiguration(w.dos, {Board(address)});
    for (const std::string& name : c.present) {
      w.dir.Write(name, "waiting for twkscan");
    }
    Dialed dialed;
    {
      std::optional<test::FileSizeLimit> limit;
      if (c.size_limit > 0) {
        limit.emplace(static_cast<rlim_t>(c.size_limit));
      }
      dialed = w.Dial();
    }
    EXPECT_TRUE(
        std::regex_match(dialed.out, std::regex("HispaMSX BBS: " + std::string(c.line) + "\n")))
        << dialed.out;
    EXPECT_EQ(dialed.status, c.kept.size() > c.present.size() ? 0 : 1);
    std::set<std::string> kept = c.kept;
    if (kept.size() > c.present.size()) {
      kept.insert("TWKDIAL.QID");  // the QWK ID of the packet kept, which its replies go by
    }
    EXPECT_EQ(w.Left(), kept);
    if (board) {
      EXPECT_EQ(board->Count("RETR"), c.retrievals) << board->Log();
    }
    EXPECT_GE(dialed.seconds, c.at_least_s);
  }
}

}  // namespace
}  // namespace twk
