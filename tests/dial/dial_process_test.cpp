// SPDX-License-Identifier: MIT
// The built twkdial as a process: its waiting for the dialing time, one copy per directory,
// signals and kills during a transfer, and the password in none of its output.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "formats/board_info.h"
#include "formats/file_marks.h"
#include "formats/qwk_packet.h"
#include "formats/qwk_reply.h"
#include "formats/reply_store.h"
#include "platform/unattended.h"
#include "tests/dial/board_json.h"
#include "tests/dial/fat_directory.h"
#include "tests/dial/stand_in_board.h"
#include "tests/support/reply_print.h"

namespace twk {
namespace {

using test::Board;
using test::StandInBoard;

// A run of the built program in a directory, its output in files there.
class Dialer {
 public:
  // `in_child` runs in the new process before twkdial starts (limits, the environment).
  Dialer(const test::ScratchDir& dir, std::vector<std::string> args,
         const std::function<void()>& in_child = {})
      : Dialer(dir.path(), std::move(args), in_child) {}
  Dialer(const std::string& directory, std::vector<std::string> args,
         const std::function<void()>& in_child = {}) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) {
        _exit(126);
      }
      if (in_child) {
        in_child();
      }
      int out = open((output_.path() + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open((output_.path() + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      args.insert(args.begin(), std::string(TWK_BINARY_DIR) + "/twkdial");
      std::vector<char*> argv;
      for (std::string& arg : args) {
        argv.push_back(arg.data());
      }
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Dialer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t pid() const { return pid_; }
  // Waits for the end; the raw wait status.
  int Wait() {
    int status = 0;
    wait4(pid_, &status, 0, &usage_);
    pid_ = -1;
    return status;
  }
  double CpuSeconds() const {
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
  }
  std::string Out() const { return test::ReadText(output_.path() + "/out"); }
  std::string Err() const { return test::ReadText(output_.path() + "/err"); }

 private:
  test::ScratchDir output_;
  pid_t pid_ = -1;
  struct rusage usage_ {};
};

// Waits up to 20 s for the condition.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The time of day `seconds` from now, hh:mm:ss.
std::string InSeconds(int seconds) {
  std::time_t when = std::time(nullptr) + seconds;
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&when));
  return text;
}

std::set<std::string> Names(const test::ScratchDir& dir) {
  std::vector<std::string> names = dir.Names();
  return {names.begin(), names.end()};
}

// It sleeps until the dialing time a few seconds ahead, using no CPU meanwhile, then calls;
// a second twkdial in the directory meanwhile is refused and changes nothing.
TEST(DialProcess, WaitsForTheDialingTimeAloneInItsDirectory) {
  StandInBoard board({"ftp"}, {test::ExamplePacketPath()});
  test::ScratchDir dir;
  Dos dos(dir.path());
  test::WriteConfiguration(dos, {Board(board.Address())}, "SECRET", InSeconds(3));
  auto start = std::chrono::steady_clock::now();
  Dialer waiting(dir, {});
  ASSERT_TRUE(Eventually([&] { return dir.Exists("TWKDIAL.LCK"); }));
  Dialer second(dir, {"--now"});
  EXPECT_EQ(second.Wait(), 1 << 8);
  // It says which process holds the lock.
  EXPECT_EQ(second.Err(), "Another twkdial is running in this directory (process " +
                              std::to_string(waiting.pid()) + ")\n");
  EXPECT_EQ(board.Count("LOGIN"), 0);

  EXPECT_EQ(waiting.Wait(), 0);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.5);
  EXPECT_LT(waiting.CpuSeconds(), 0.5);  // a wait that spun would use the seconds it waited
  EXPECT_EQ(Names(dir),
            (std::set<std::string>{"HISPAMSX.QWK", "TWKDIAL.QID", "twk.dt1", "twk.dt2"}));
}

// SIGTERM during a transfer: no packet and no temporary file, a line that says why, and the
// end the signal means; SIGKILL: no packet and no temporary file either. The board keeps the
// packet for the next call.
TEST(DialProcess, SignalsDuringATransferLeaveNothing) {
  test::ScratchDir packets;
  packets.Write("BIG.QWK", std::string(400000, 'x'));
  for (int signal_number : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    StandInBoard board({"ftp", "--rate", "40000"}, {packets.PathOf("BIG.QWK")});
    test::ScratchDir dir;
    Dos dos(dir.path());
    test::WriteConfiguration(dos, {Board(board.Address())});
    Dialer dialer(dir, {"--now"});
    ASSERT_TRUE(Eventually([&] { return board.Count("RETR") == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(dialer.pid(), signal_number);
    int status = dialer.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    std::set<std::string> left = Names(dir);
    left.erase("TWKDIAL.LCK");  // a killed process's lock file is taken over by the next run
    EXPECT_EQ(left, (std::set<std::string>{"twk.dt1", "twk.dt2"}));
    if (signal_number == SIGTERM) {
      EXPECT_FALSE(dir.Exists("TWKDIAL.LCK"));
      EXPECT_EQ(dialer.Out(), "HispaMSX BBS: stopped by SIGTERM, nothing of this call kept\n");
      EXPECT_EQ(dialer.Err(), "twkdial: stopped by SIGTERM\n");
    }
    EXPECT_EQ(board.Pending(), 1u);
  }
}

// A reply of about 8 KiB that compresses little: its upload takes a while on a slow board.
Reply LongReply(int n) {
  Reply reply{"18e3f2a0c1b2d000" + std::to_string(n),
              3,
              "Ada Quill",
              "DORIAN VALECOURT",
              "Reply " + std::to_string(n),
              "17",
              "12-21-26",
              "09:15",
              {}};
  std::uint32_t seed = static_cast<std::uint32_t>(n);
  for (int line = 0; line < 110; ++line) {
    std::string text;
    for (int i = 0; i < 75; ++i) {
      seed = seed * 1664525u + 1013904223u;
      text += static_cast<char>('a' + (seed >> 24) % 26);
    }
    reply.lines.push_back(text);
  }
  return reply;
}

// SIGKILL while the replies go: they all still wait, and the next run sends them. A reply added
// and one changed while they go wait for the run after.
TEST(DialProcess, RepliesOutliveAKillAndThoseWrittenMeanwhileWait) {
  StandInBoard board({"ftp", "--upload-rate", "4000"}, {test::ExamplePacketPath()});
  test::ScratchDir dir;
  Dos dos(dir.path());
  test::WriteConfiguration(dos, {Board(board.Address())});
  const std::vector<Reply> sent{LongReply(1), LongReply(2)};
  for (const Reply& reply : sent) {
    KeepReply(dos, "HISPAMSX", reply);
  }
  {
    Dialer killed(dir, {"--now"});
    ASSERT_TRUE(Eventually([&] { return board.Count("STOR") == 1; }));
    kill(killed.pid(), SIGKILL);
    killed.Wait();
  }
  EXPECT_EQ(WaitingReplies(dos, "HISPAMSX"), sent);
  // A killed client closes the data connection, which ends an FTP upload: the board may have
  // taken what came as a file, though the client never heard its 226.
  const int received_before = board.Count("RECEIVED");

  Dialer dialer(dir, {"--now"});
  ASSERT_TRUE(Eventually([&] { return board.Count("STOR") == 2; }));
  Reply changed = LongReply(2);
  changed.id = "18e3f2a0c1b2d0002b";
  changed.lines[0] = "changed while the replies went";
  KeepReply(dos, "HISPAMSX", LongReply(3));
  KeepReply(dos, "HISPAMSX", changed, LongReply(2).id);
  EXPECT_EQ(board.Count("RECEIVED"), received_before)
      << "the upload was over before the replies changed" << board.Log();
  EXPECT_EQ(dialer.Wait(), 0) << dialer.Out();
  EXPECT_EQ(dialer.Out().substr(0, dialer.Out().find(';')),
            "HispaMSX BBS: 2 replies sent, 1 of them changed since: waiting again");
  EXPECT_EQ(WaitingReplies(dos, "HISPAMSX"), (std::vector<Reply>{changed, LongReply(3)}));
  std::vector<std::string> received = board.Received();
  ASSERT_FALSE(received.empty());
  test::ScratchDir scratch;
  Dos boards(DirectoryOf(received.back()));
  ReplyPacket got = ReadReplyPacket(
      boards.OpenFile(received.back().substr(received.back().rfind('/') + 1)), scratch.path());
  EXPECT_EQ(got.replies.size(), 2u);
  EXPECT_TRUE(got.replies == sent) << "the board got other replies than those waiting";
}

std::vector<std::string> ReceivedBy(const std::vector<std::unique_ptr<StandInBoard>>& boards) {
  std::vector<std::string> paths;
  for (const auto& board : boards) {
    std::vector<std::string> received = board->Received();
    paths.insert(paths.end(), received.begin(), received.end());
  }
  return paths;
}

// Kills at random moments of a call that sends a reply and fetches a packet, on the normal path
// and on the path of disks without hard links: never a half packet, a lost reply or, once the
// next run has tidied, a temporary file. A packet the board let go is kept.
TEST(DialProcess, RandomKillsLeaveNothingHalfAndLoseNothing) {
  constexpr int kRunsEach = 300;  // of each signal on each path
  constexpr int kParallel = 8;
  // A board for each worker: each takes one upload at a time, as a board takes its caller's.
  std::vector<std::unique_ptr<StandInBoard>> boards;
  for (int w = 0; w < kParallel; ++w) {
    boards.push_back(std::make_unique<StandInBoard>(
        std::vector<std::string>{"ftp", "--keep"},
        std::vector<std::string>{test::FixturePacketPath("BLANKS.QWK")}));
  }
  const std::string packet = test::ReadText(test::FixturePacketPath("BLANKS.QWK"));
  const Reply reply = LongReply(7);
  std::atomic<int> kept{0};
  std::atomic<int> sent{0};
  std::mutex failing;
  std::vector<std::string> failures;
  // The rename path on a real FAT file system where the machine mounts one, else forced.
  test::FatDirectory fat;
  std::cout << "the path without links on: "
            << (fat.path() ? fat.Kind() + " FAT" : std::string("the test's disk, forced")) << "\n";
  auto run = [&](const StandInBoard& board, int n, bool by_rename, int signal_number) {
    test::ScratchDir scratch_dir;
    std::string directory = scratch_dir.path();
    if (by_rename && fat.path()) {
      directory = *fat.path() + "/r" + std::to_string(n);
      std::filesystem::create_directory(directory);
    }
    Dos dos(directory);
    // As bytes: the safe replacement of twk.dt1 sets a mode FAT cannot hold.
    std::ofstream(directory + "/twk.dt1") << "DORIAN\r\nVALECOURT\r\nSECRET\r\n08:00:00\r\n0\r\n";
    std::ofstream(directory + "/twk.dt2") << "B\r\n" + board.Address() + "\r\n 1 \r\n2400\r\n";
    KeepReply(dos, "HISPAMSX", reply);
    std::mt19937 random(static_cast<unsigned>(n));
    auto when = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 400000)(random));
    bool forced = by_rename && !fat.path();
    Dialer dialer(directory, {"--now"}, [forced] {
      if (forced) {
        setenv("TWK_RECEIVED_BY_RENAME", "1", 1);
      }
    });
    std::this_thread::sleep_for(when);
    kill(dialer.pid(), signal_number);
    dialer.Wait();
    dos.RemoveStaleTemporaries();  // what the next run of any program of the suite does first
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      left.insert(entry.path().filename().string());
    }
    std::string fault;
    for (const std::string& name : left) {
      if (name == "HISPAMSX.QWK") {
        kept += 1;
        if (test::ReadText(directory + "/" + name) != packet) {
          fault = "half a packet";
        }
      } else if (name != "twk.dt1" && name != "twk.dt2" && name != "TWKDIAL.LCK" &&
                 name != ReplyStoreName("HISPAMSX") && name != "TWKDIAL.QID") {
        fault = "left: " + name;
      }
    }
    if (signal_number == SIGTERM && left.count("TWKDIAL.LCK") > 0) {
      fault = "a stop left the lock file";
    }
    if (WaitingReplies(dos, "HISPAMSX").empty()) {
      sent += 1;  // the board took it whole: the next check counts what it holds
    }
    if (directory != scratch_dir.path()) {
      std::error_code ignored;  // what fusefat will not remove goes with its image
      std::filesystem::remove_all(directory, ignored);
    }
    if (!fault.empty()) {
      std::lock_guard lock(failing);
      failures.push_back(std::to_string(n) + (by_rename ? " rename " : " link ") +
                         StopSignals::NameOf(signal_number) + " at " +
                         std::to_string(when.count()) + " us: " + fault);
    }
  };
  std::vector<std::thread> workers;
  std::atomic<int> next{0};
  const int total = kRunsEach * 4;
  for (int w = 0; w < kParallel; ++w) {
    workers.emplace_back([&, w] {
      for (int n; (n = next++) < total;) {
        run(*boards[static_cast<std::size_t>(w)], n, (n / 2) % 2 == 1,
            n % 2 == 0 ? SIGKILL : SIGTERM);
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " runs, the first: " << failures.front();
  // Every reply taken away was taken whole by the board: none lost.
  std::size_t received = 0;
  test::ScratchDir scratch;
  for (const std::string& path : ReceivedBy(boards)) {
    // A killed client's upload may reach the board cut, as a file it cannot read: no reply
    // was taken away for it.
    try {
      Dos holder(DirectoryOf(path));
      received += ReadReplyPacket(holder.OpenFile(path.substr(path.rfind('/') + 1)), scratch.path())
                      .replies.size();
    } catch (const PacketError&) {
    }
  }
  EXPECT_GE(received, static_cast<std::size_t>(sent.load()));
  // The kills fell into every part of the call: some before the packet, some after.
  EXPECT_GT(kept.load(), 0);
  EXPECT_LT(kept.load(), total);
  std::cout << kept.load() << " of " << total << " runs kept the packet, " << sent.load()
            << " sent the reply\n";
}

// SIGTERM at random moments of 100 uploads: the upload in flight ends before twkdial stops, so
// that no reply the board took whole still waits to be sent again. The board takes the body
// slowly: the caller has sent it all and waits for the answer while the board reads on, and
// whatever was sent reaches the board whole though the caller goes.
TEST(DialProcess, AStopLetsTheUploadInFlightEnd) {
  StandInBoard board({"http", "--keep", "--upload-rate", "40000"}, {test::ExamplePacketPath()});
  std::mt19937 random(27);
  int taken = 0;
  for (int run = 0; run < 100; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    test::ScratchDir dir;
    Dos dos(dir.path());
    test::WriteConfiguration(dos, {Board("http://" + board.Address())});
    dir.Write("TWKDIAL.QID", "FERNHOLM http://" + board.Address() + "/qwk.ssjs\r\n");
    Reply reply = LongReply(1000 + run);
    KeepReply(dos, "FERNHOLM", reply);
    const int uploads = board.Count("POST upload");
    Dialer dialer(dir, {"--now"});
    ASSERT_TRUE(Eventually([&] { return board.Count("POST upload") > uploads; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
    kill(dialer.pid(), SIGTERM);
    dialer.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the board reads on
    bool waits = !WaitingReplies(dos, "FERNHOLM").empty();
    bool posted = false;
    std::string id = MessageIdOf(reply, "FERNHOLM");
    for (const test::BoardVerdict& verdict : board.Verdicts()) {
      for (const test::BoardMessage& message : verdict.messages) {
        posted =
            posted || (message.Field("Message-ID") == id && message.outcome.starts_with("stored"));
      }
    }
    EXPECT_FALSE(posted && waits) << "taken by the board, and waiting to go again: "
                                  << dialer.Out();
    taken += posted ? 1 : 0;
  }
  EXPECT_GT(taken, 0);  // some stops came while the upload went
}

// --verbose shows the exchange, never the password: not on the FTP login, not in the HTTP
// Authorization header, not in a refusal.
TEST(DialProcess, VerboseMasksThePassword) {
  StandInBoard ftp({"ftp", "--password", "Sesame-42"}, {test::ExamplePacketPath()});
  StandInBoard http({"http", "--password", "Sesame-42"}, {test::ExamplePacketPath()});
  test::ScratchDir dir;
  Dos dos(dir.path());
  std::string web = "http://" + http.Address();
  test::WriteConfiguration(dos, {Board(ftp.Address(), "A"), Board(web, "B")}, "Sesame-42");
  Dialer dialer(dir, {"--now", "--verbose"});
  EXPECT_EQ(dialer.Wait(), 0);
  std::string all = dialer.Out() + dialer.Err();
  EXPECT_NE(all.find("> PASS ****"), std::string::npos) << all;
  EXPECT_NE(all.find("> Authorization: ****"), std::string::npos) << all;
  EXPECT_EQ(all.find("Sesame-42"), std::string::npos) << all;
  // Basic authentication's form of it: "DORIAN VALECOURT:Sesame-42" in base64.
  EXPECT_EQ(all.find("RE9SSUFOIFZBTEVDT1VSVDpTZXNhbWUtNDI="), std::string::npos) << all;

  test::WriteConfiguration(dos, {Board(ftp.Address(), "A")}, "Sesame-43");
  Dialer refused(dir, {"--now", "--verbose"});
  EXPECT_EQ(refused.Wait(), 1 << 8);
  EXPECT_EQ((refused.Out() + refused.Err()).find("Sesame-43"), std::string::npos);
}

// Under a limit of the file size (ulimit -f) a packet past it is a full disk, said in its line,
// not the end of twkdial by SIGXFSZ. The core size is 0 before any password is read.
TEST(DialProcess, AFileSizeLimitIsAFullDiskAndNoCoreIsWritten) {
  StandInBoard board({"ftp"}, {test::FixturePacketPath("BLANKS.QWK")});
  test::ScratchDir dir;
  Dos dos(dir.path());
  test::WriteConfiguration(dos, {Board(board.Address())});
  Dialer limited(dir, {"--now"}, [] {
    struct rlimit small {
      50000, 50000
    };
    setrlimit(RLIMIT_FSIZE, &small);
  });
  EXPECT_EQ(limited.Wait(), 1 << 8);
  EXPECT_EQ(limited.Out(), "HispaMSX BBS: Disk full (HISPAMSX.QWK), nothing kept\n");

  test::WriteConfiguration(dos, {Board(board.Address())}, "SECRET", InSeconds(30));
  Dialer waiting(dir, {}, [] {
    struct rlimit any {
      RLIM_INFINITY, RLIM_INFINITY
    };
    setrlimit(RLIMIT_CORE, &any);
  });
  ASSERT_TRUE(Eventually([&] { return dir.Exists("TWKDIAL.LCK"); }));
  std::string limits = test::ReadText("/proc/" + std::to_string(waiting.pid()) + "/limits");
  EXPECT_TRUE(std::regex_search(limits, std::regex("Max core file size +0 +"))) << limits;
}

// A directory where TWKDIAL.LCK cannot be made (a file system mounted read-only): twkdial
// stops with a line and calls no one, so that two copies never run at once.
TEST(DialProcess, NoRunWithoutTheLock) {
  StandInBoard board({"ftp"}, {test::ExamplePacketPath()});
  test::ScratchDir dir;
  const std::string mounted = dir.PathOf("ro");
  mkdir(mounted.c_str(), 0755);
  if (std::system(("mount -t tmpfs none " + mounted + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no file system can be mounted here";
  }
  Dos dos(mounted);
  test::WriteConfiguration(dos, {Board(board.Address())});
  ASSERT_EQ(std::system(("mount -o remount,ro " + mounted).c_str()), 0);
  Dialer dialer(mounted, {"--now"});
  int status = dialer.Wait();
  std::system(("umount " + mounted).c_str());
  EXPECT_EQ(status, 1 << 8);
  EXPECT_EQ(dialer.Err(),
            "twkdial: TWKDIAL.LCK cannot be made or locked in this directory: twkdial runs only "
            "with it\n");
  EXPECT_EQ(board.Count("LOGIN"), 0);
}

// A missing or unreadable configuration file: its cause, exit status 2, nothing called.
TEST(DialProcess, MissingConfigurationIsStatusTwo) {
  test::ScratchDir dir;
  dir.Write("twk.dt1", "DORIAN\r\nVALECOURT\r\n");
  Dialer short_file(dir, {"--now"});
  EXPECT_EQ(short_file.Wait(), 2 << 8);
  EXPECT_EQ(short_file.Err(), "twkdial: Input past end of file: twk.dt1\n");
  std::filesystem::remove(dir.PathOf("twk.dt1"));
  Dialer missing(dir, {"--now"});
  EXPECT_EQ(missing.Wait(), 2 << 8);
  EXPECT_EQ(missing.Err(), "twkdial: File not found: twk.dt1\n");
  EXPECT_EQ(Names(dir), std::set<std::string>{});
}

}  // namespace
}  // namespace twk

namespace twk {
namespace {

// SIGKILL while a marked file comes: nothing of it in downloads/, and its mark stays for the
// next call.
TEST(DialProcess, AFileKilledHalfWayLeavesNoHalfFileAndItsMark) {
  StandInBoard board({"ftp", "--list", "TARNHALL.qwk", "--rate", "40000"}, {},
                     test::TarnhallJson({.big_file = 400000}));
  test::ScratchDir dir;
  Dos dos(dir.path());
  test::WriteConfiguration(dos, {Board(board.Address(), "Tarnhall")});
  const MarkedFile big{"(1) MAIN (1) Utilities", "MAIN", "Utilities", "big.bin", "400000"};
  ToggleMark(dos, "TARNHALL", big);
  Dialer dialer(dir, {"--now"});
  ASSERT_TRUE(Eventually([&] { return board.Count("RETR big.bin") == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(dialer.pid(), SIGKILL);
  dialer.Wait();
  EXPECT_TRUE(std::filesystem::is_empty(dir.PathOf("downloads")));
  EXPECT_EQ(MarkedFiles(dos, "TARNHALL"), std::vector<MarkedFile>{big});
}

}  // namespace
}  // namespace twk

namespace twk {
namespace {

// A change of the conferences made while the REP goes waits for the next call, which takes it
// to the board; the one that went leaves the list. Each is checked on the board's next packet.
TEST(DialProcess, AChangeMadeWhileTheRepGoesWaitsForTheNextCall) {
  using Kind = ConferenceChange::Kind;
  StandInBoard board({"ftp", "--list", "TARNHALL.qwk", "--upload-rate", "4000"}, {},
                     test::TarnhallJson({.qwke = false}));
  test::ScratchDir dir;
  Dos dos(dir.path());
  test::WriteConfiguration(dos, {Board(board.Address(), "Tarnhall")});
  BoardInfo info;
  info.control_name = "SBBS";
  info.control_types = {"ADD", "DROP"};
  WriteBoardInfo(dos, "TARNHALL", info);
  for (int n = 1; n <= 3; ++n) {
    KeepReply(dos, "TARNHALL", LongReply(n));  // a REP that takes a while
  }
  const ConferenceChange drop{"c1", 2, Kind::kDrop, 0};
  KeepChange(dos, "TARNHALL", drop);
  Dialer dialer(dir, {"--now"});
  ASSERT_TRUE(Eventually([&] { return board.Count("STOR") == 1; }));
  const ConferenceChange add{"c2", 3, Kind::kAdd, 0};
  KeepChange(dos, "TARNHALL", add);
  EXPECT_EQ(board.Count("RECEIVED"), 0) << "the REP went before the change" << board.Log();
  EXPECT_EQ(dialer.Wait(), 0) << dialer.Out();
  EXPECT_EQ(dialer.Out().substr(0, dialer.Out().find(';')),
            "Tarnhall: 3 replies, 1 conference change sent");
  EXPECT_EQ(WaitingChanges(dos, "TARNHALL"), std::vector<ConferenceChange>{add});
  EXPECT_NE(board.Log().find("BUILT 1:1\n"), std::string::npos) << board.Log();

  Dialer next(dir, {"--now"});
  EXPECT_EQ(next.Wait(), 0) << next.Out();
  EXPECT_EQ(WaitingChanges(dos, "TARNHALL"), std::vector<ConferenceChange>{});
  // Conference 3 has had two new messages since the caller last read it.
  EXPECT_NE(board.Log().find("BUILT 1:1 3:2\n"), std::string::npos) << board.Log();
}

}  // namespace
}  // namespace twk
