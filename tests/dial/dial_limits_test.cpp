// SPDX-License-Identifier: MIT
// The dialer against boards that answer as today's boards do and boards that misbehave: the
// HTTP packet interface's own answers, the FTP board that builds its packet for a while, boards
// that drip or never answer (every call ends, and the next board is called), proxies that must
// never see a login, a disk without hard links, and the .netrc file's rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>

#include "dial/dialer.h"
#include "dial/transfer.h"
#include "formats/reply_store.h"
#include "tests/dial/dial_world.h"
#include "tests/dial/fat_directory.h"
#include "tests/dial/stand_in_board.h"
#include "tests/support/file_size_limit.h"

namespace twk {
namespace {

using test::Board;
using test::Dialed;
using test::StandInBoard;
using test::World;

// The HTTP packet interface as qwk.ssjs answers: 503 with Retry-After while it packs (waited for
// as asked, within three times the entry's delay), then the packet, and 204 "Gotcha, QWK packet
// removed" to the confirmation, which is the board letting the packet go.
TEST(DialAnswers, HttpBoardBusyThenThePacketThenTheConfirmation) {
  struct Case {
    int retry_after;
    double at_least_s;
    double below_s;
  };
  // The entry's delay is 1 s: the wait asked for, or 3 s at most.
  for (const Case& c : {Case{2, 2.0, 10.0}, Case{60, 3.0, 10.0}}) {
    SCOPED_TRACE(c.retry_after);
    World w;
    StandInBoard board({"http", "--busy", "1", "--retry-after", std::to_string(c.retry_after)},
                       {test::ExamplePacketPath()});
    test::WriteConfiguration(w.dos, {Board("http://" + board.Address())});
    Dialed dialed = w.Dial();
    EXPECT_EQ(dialed.status, 0) << dialed.out;
    EXPECT_TRUE(std::regex_match(dialed.out, std::regex("HispaMSX BBS: HISPAMSX\\.QWK, 1,724 "
                                                        "bytes in [0-9.]+ s\n")))
        << dialed.out;
    EXPECT_EQ(board.Log(), "GET /qwk.ssjs\nGET /qwk.ssjs\nPOST received=1724\n");
    EXPECT_EQ(board.Pending(), 0u);
    EXPECT_GE(dialed.seconds, c.at_least_s);
    EXPECT_LT(dialed.seconds, c.below_s);
  }
}

// Synchronet may take up to 10 minutes to build a packet before it answers SIZE or RETR: a board
// silent for 90 s there is waited for, the idle limit of everything else staying short.
TEST(DialAnswers, FtpBoardThatBuildsThePacketFor90Seconds) {
  World w;
  StandInBoard board({"ftp", "--build-delay", "90"}, {test::ExamplePacketPath()});
  test::WriteConfiguration(w.dos, {Board(board.Address())});
  Dialed dialed = w.Dial();
  EXPECT_EQ(dialed.status, 0) << dialed.out;
  EXPECT_EQ(w.Left(), (std::set<std::string>{"HISPAMSX.QWK", "TWKDIAL.QID"}));
  EXPECT_EQ(board.Count("RETR"), 1) << board.Log();
  EXPECT_GE(dialed.seconds, 90.0);
}

// Every call ends, and the board after it is called: a board that drips a byte a second (too
// slow: tried again, as a cut transfer), one that never answers (given up after the connect
// limit, once), and one whose call outlives its limit.
TEST(DialAnswers, EveryCallEndsAndTheNextBoardIsCalled) {
  test::ScratchDir packets;
  packets.Write("BIG.QWK", std::string(400000, 'x'));
  struct Case {
    const char* what;
    std::vector<std::string> server;
    long call_limit_s;
    const char* line;  // a regular expression for the first board's line
    double below_s;
  };
  const Case cases[] = {
      {"FTP dripping",
       {"ftp", "--rate", "1"},
       1800,
       "slower than 512 bytes a second for 2 s \\(tried 3 times\\)",
       20},
      {"HTTP dripping",
       {"http", "--drip"},
       1800,
       "slower than 512 bytes a second for 2 s \\(tried 3 times\\)",
       20},
      {"never answers", {"silent"}, 1800, "the board did not answer within 2 s", 6},
      {"building longer than the call's limit",
       {"ftp", "--build-delay", "30"},
       3,
       "the call took longer than 3 s",
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    StandInBoard slow(c.server, {test::ExamplePacketPath()});
    StandInBoard next({"ftp", "--list", "NEXT.qwk"}, {test::ExamplePacketPath()});
    bool http = c.server[0] == "http";
    test::WriteConfiguration(w.dos, {Board((http ? "http://" : "") + slow.Address(), "A Slow"),
                                     Board(next.Address(), "B Next")});
    DialOptions options = w.Options();
    options.call_limit_s = c.call_limit_s;
    Dialed dialed = w.Dial(options);
    EXPECT_EQ(dialed.status, 1);
    EXPECT_TRUE(std::regex_match(
        dialed.out, std::regex("A Slow: " + std::string(c.line) + "\nB Next: NEXT\\.QWK, .*\n")))
        << dialed.out;
    EXPECT_EQ(w.Left(), (std::set<std::string>{"NEXT.QWK", "TWKDIAL.QID"}));
    EXPECT_LT(dialed.seconds, c.below_s);
  }
}

// The lines say what happened in words, and never a login typed into the address: http:// to
// an FTP board is "not an HTTP server", a packet cut short says how far it came.
TEST(DialAnswers, LinesSayTheCauseInWords) {
  StandInBoard ftp({"ftp"}, {test::ExamplePacketPath()});
  StandInBoard dropping({"ftp", "--drop-first"}, {test::ExamplePacketPath()});
  struct Case {
    std::string address;
    int status;
    std::string out;  // regular expressions
    std::string err;
  };
  const Case cases[] = {
      {"http://" + ftp.Address(), 1, "HispaMSX BBS: not an HTTP server\n", ""},
      {"ftp://dorian:Sesame-9@" + ftp.Address() + "/", 1,
       "HispaMSX BBS: \"ftp://\\*\\*\\*\\*@127\\.0\\.0\\.1:[0-9]+/\" is no board address .*\n", ""},
      {dropping.Address(), 0, "HispaMSX BBS: HISPAMSX\\.QWK, 1,724 bytes in .*\n",
       "(.*\n)*twkdial: HispaMSX BBS: the packet was cut short after 862 of 1,724 bytes; trying "
       "again in 1 s\n(.*\n)*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    World w;
    test::WriteConfiguration(w.dos, {Board(c.address)});
    DialOptions options = w.Options();
    options.verbose = true;
    Dialed dialed = w.Dial(options);
    EXPECT_EQ(dialed.status, c.status);
    EXPECT_TRUE(std::regex_match(dialed.out, std::regex(c.out))) << dialed.out;
    if (!c.err.empty()) {
      EXPECT_TRUE(std::regex_match(dialed.err, std::regex(c.err))) << dialed.err;
    }
    EXPECT_EQ((dialed.out + dialed.err).find("Sesame-9"), std::string::npos);
  }
}

// A delay too large for any wait (1E10 s in twk.dt2) is the largest the System Manager takes,
// 99 s, and no wait outlives the call's limit.
TEST(DialAnswers, AHugeDelayIsReadAsTheLargest) {
  World w;
  DirectoryEntry entry = Board("127.0.0.1:" + std::to_string(test::ClosedPort()));
  entry.delay = 1e10f;
  test::WriteConfiguration(w.dos, {entry});
  DialOptions options = w.Options();
  options.call_limit_s = 3;
  Dialed dialed = w.Dial(options);
  EXPECT_EQ(dialed.out, "HispaMSX BBS: the board refused the connection (tried 1 time)\n");
  EXPECT_LT(dialed.seconds, 3.0);
}

// When the packet fails after the replies went, the line says both.
TEST(DialAnswers, APacketThatFailsAfterTheRepliesWentSaysBoth) {
  World w;
  StandInBoard board({"ftp"}, {test::FixturePacketPath("BLANKS.QWK")});
  test::WriteConfiguration(w.dos, {Board(board.Address())});
  KeepReply(w.dos, "HISPAMSX",
            Reply{"1",
                  3,
                  "Ada Quill",
                  "DORIAN VALECOURT",
                  "Re: x",
                  "17",
                  "12-21-26",
                  "09:15",
                  {"Thanks."}});
  Dialed dialed;
  {
    test::FileSizeLimit limit(50000);  // room for the REP, not for the packet of 102,509 bytes
    dialed = w.Dial();
  }
  EXPECT_EQ(dialed.out, "HispaMSX BBS: 1 reply sent; Disk full (HISPAMSX.QWK), nothing kept\n");
  EXPECT_EQ(dialed.status, 1);
  EXPECT_EQ(board.Received().size(), 1u);
  EXPECT_TRUE(WaitingReplies(w.dos, "HISPAMSX").empty());
}

// The usual proxy variables, set to a proxy that records what it is asked: a board of TLS goes
// through it in a tunnel, TLS from end to end; boards without TLS are called without it. The
// proxy never sees a login.
TEST(DialAnswers, AProxySeesNoLogin) {
  test::ScratchDir keys;
  test::MakeCertificate(keys);
  StandInBoard proxy({"proxy"});
  StandInBoard ftps(
      {"ftp", "--tls", keys.PathOf("cert.pem"), keys.PathOf("key.pem"), "--list", "SECURE.qwk"},
      {test::ExamplePacketPath()});
  StandInBoard ftp({"ftp", "--list", "PLAIN.qwk"}, {test::ExamplePacketPath()});
  StandInBoard http({"http", "--name", "WEB.qwk"}, {test::ExamplePacketPath()});
  World w;
  test::WriteConfiguration(w.dos,
                           {Board("ftps://" + ftps.Address(), "A"), Board(ftp.Address(), "B"),
                            Board("http://" + http.Address(), "C")});
  const std::string at = "http://" + proxy.Address();
  const char* names[] = {"ftp_proxy", "http_proxy",  "https_proxy", "all_proxy",
                         "FTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"};
  for (const char* name : names) {
    setenv(name, at.c_str(), 1);
  }
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  DialOptions options = w.Options();
  options.ca_file = keys.PathOf("cert.pem");
  options.verbose = true;
  Dialed dialed = w.Dial(options);
  for (const char* name : names) {
    unsetenv(name);
  }
  EXPECT_EQ(dialed.status, 0) << dialed.out << dialed.err;
  EXPECT_EQ(w.Left(), (std::set<std::string>{"SECURE.QWK", "PLAIN.QWK", "WEB.QWK", "TWKDIAL.QID"}));
  std::string seen = proxy.Log();
  EXPECT_EQ(seen.rfind("CONNECT 127.0.0.1:" + std::to_string(ftps.port()), 0), 0u) << seen;
  EXPECT_EQ(seen.find("SECRET"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Authorization"), std::string::npos) << seen;
  for (int port : {ftp.port(), http.port()}) {
    EXPECT_EQ(seen.find(":" + std::to_string(port)), std::string::npos) << seen;
  }
  EXPECT_EQ((dialed.out + dialed.err).find("SECRET"), std::string::npos);
}

// The password in none of the forms a trace may hold it: as it is and as a URL escapes it.
TEST(DialAnswers, TracesMaskThePasswordInEveryForm) {
  BoardSession session({"DORIAN VALECOURT", "open sesame@42"}, {});
  EXPECT_EQ(session.Masked("ftp://DORIAN%20VALECOURT:open%20sesame%4042@h/ x open sesame@42"),
            "ftp://DORIAN%20VALECOURT:****@h/ x ****");
  EXPECT_EQ(session.Masked("user:open%20sesame%4042"), "user:****");
  EXPECT_EQ(session.Masked("Proxy-Authorization: Basic eDp5"), "Proxy-Authorization: ****");
}

// A disk without hard links (FAT): the packet is written under a temporary name and renamed into
// a free name, never over a file; the same on any disk where the rename path is forced.
TEST(DialAnswers, APacketIsKeptOnADiskWithoutLinks) {
  test::FatDirectory fat;
  std::cout << "FAT file system: " << fat.Kind() << "\n";
  struct Case {
    const char* what;
    bool on_fat;
  };
  for (const Case& c : {Case{"FAT", true}, Case{"rename forced", false}}) {
    SCOPED_TRACE(c.what);
    if (c.on_fat && !fat.path()) {
      continue;  // this machine mounts no FAT file system: the forced case stands in
    }
    test::ScratchDir scratch;
    std::string directory = c.on_fat ? *fat.path() : scratch.path();
    if (!c.on_fat) {
      setenv("TWK_RECEIVED_BY_RENAME", "1", 1);
    }
    StandInBoard board({"ftp"}, {test::ExamplePacketPath(), test::ExamplePacketPath()});
    Dos dos(directory);
    // Written as bytes: the System Manager's safe replacement sets a mode FAT cannot hold.
    std::ofstream(directory + "/twk.dt1") << "DORIAN\r\nVALECOURT\r\nSECRET\r\n08:00:00\r\n0\r\n";
    std::ofstream(directory + "/twk.dt2")
        << "HispaMSX BBS\r\n" + board.Address() + "\r\n 1 \r\n2400\r\n";
    // A reply waits, and is taken away once sent: the files of the replies are kept there too.
    KeepReply(dos, "HISPAMSX",
              Reply{"1",
                    3,
                    "Ada Quill",
                    "DORIAN VALECOURT",
                    "Re: x",
                    "17",
                    "12-21-26",
                    "09:15",
                    {"Thanks."}});
    std::FILE* out = std::tmpfile();
    World w;
    DialOptions options = w.Options();
    EXPECT_EQ(RunDialer(dos, options, out, stderr).status, 0);
    EXPECT_TRUE(WaitingReplies(dos, "HISPAMSX").empty());
    EXPECT_EQ(board.Received().size(), 1u);
    std::ofstream(directory + "/HISPAMSX.QWK", std::ios::app) << "";  // touched, stays
    EXPECT_EQ(RunDialer(dos, options, out, stderr).status, 0);
    unsetenv("TWK_RECEIVED_BY_RENAME");
    std::string lines = World::Contents(out);
    EXPECT_TRUE(
        std::regex_match(lines, std::regex("HispaMSX BBS: 1 reply sent; HISPAMSX\\.QWK, .*\n"
                                           "HispaMSX BBS: HISPAMSX\\.QW0, .*\n")))
        << lines;
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      left.insert(entry.path().filename().string());
    }
    // TWKDIAL.QID, the record of QWK IDs, where the disk takes its lock.
    left.erase("TWKDIAL.QID");
    EXPECT_EQ(left, (std::set<std::string>{"twk.dt1", "twk.dt2", "HISPAMSX.QWK", "HISPAMSX.QW0"}));
    EXPECT_EQ(test::ReadText(directory + "/HISPAMSX.QW0"),
              test::ReadText(test::ExamplePacketPath()));
  }
}

// A packet the board let go is never thrown away: with every name of its key taken meanwhile it
// is kept under another free name, which the line gives.
TEST(DialAnswers, APacketIsKeptUnderAnyFreeName) {
  World w;
  StandInBoard board({"http"}, {test::ExamplePacketPath()});
  test::WriteConfiguration(w.dos, {Board("http://" + board.Address())});
  std::set<std::string> taken{"HISPAMSX.QWK"};
  w.dir.Write("HISPAMSX.QWK", "waiting for twkscan");
  for (char digit = '0'; digit <= '9'; ++digit) {
    w.dir.Write(std::string("HISPAMSX.QW") + digit, "waiting for twkscan");
    taken.insert(std::string("HISPAMSX.QW") + digit);
  }
  Dialed dialed = w.Dial();
  EXPECT_TRUE(std::regex_match(dialed.out, std::regex("HispaMSX BBS: TWK00001\\.QWK, 1,724 bytes "
                                                      "in .*\n")))
      << dialed.out;
  EXPECT_EQ(dialed.status, 0);
  EXPECT_EQ(w.dir.Read("TWK00001.QWK"), test::ReadText(test::ExamplePacketPath()));
  EXPECT_EQ(board.Pending(), 0u);  // confirmed
}

// ~/.netrc as ftp reads it: a file others may read or write is refused before any call; an
// entry with a login and no password sends no password (never twk.dt1's), and the line says so.
TEST(DialAnswers, NetrcRules) {
  StandInBoard board({"ftp", "--user", "dorian"}, {test::ExamplePacketPath()});
  struct Case {
    const char* text;
    std::filesystem::perms mode;
    int status;
    const char* out;  // a regular expression
    const char* err;
  };
  using std::filesystem::perms;
  const Case cases[] = {
      {"machine 127.0.0.1 login dorian password SECRET\n", perms::owner_read | perms::others_read,
       2, "", ".*\\.netrc may be read or written by others: it is not used \\(chmod 600 .*\\)\n"},
      {"machine 127.0.0.1 login dorian\n", perms::owner_read | perms::owner_write, 1,
       "HispaMSX BBS: login refused \\(530 .*\\) \\(no password sent: the \\.netrc entry for "
       "127\\.0\\.0\\.1 gives a login without one\\)\n",
       ""},
      {"default login dorian password SECRET\n", perms::owner_read, 0,
       "HispaMSX BBS: HISPAMSX\\.QWK, .*\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    World w;
    test::WriteConfiguration(w.dos, {Board(board.Address())});
    test::ScratchDir home;
    home.Write(".netrc", c.text);
    std::filesystem::permissions(home.PathOf(".netrc"), c.mode);
    DialOptions options = w.Options();
    options.netrc_path = home.PathOf(".netrc");
    Dialed dialed = w.Dial(options);
    EXPECT_EQ(dialed.status, c.status);
    EXPECT_TRUE(std::regex_match(dialed.out, std::regex(c.out))) << dialed.out;
    EXPECT_TRUE(std::regex_match(dialed.err, std::regex(c.err))) << dialed.err;
  }
}

}  // namespace
}  // namespace twk
