// SPDX-License-Identifier: MIT
// The built programs in real terminals under tmux: two copies of a program in one directory, a
// Viewer and a System Manager side by side, and signals in the middle of a large import.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/headless/scratch_dir.h"
#include "tests/terminal/tmux_session.h"

namespace twk::test {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

Files FilesOf(const ScratchDir& dir) {
  Files files;
  for (const std::string& name : dir.Names()) {
    files[name] = dir.Read(name);
  }
  return files;
}

// The same files, byte for byte, and no other; a difference is named, not printed.
void ExpectSameFiles(const Files& now, const Files& expected) {
  std::vector<std::string> now_names;
  std::vector<std::string> expected_names;
  for (const auto& [name, bytes] : now) {
    now_names.push_back(name);
  }
  for (const auto& [name, bytes] : expected) {
    expected_names.push_back(name);
    EXPECT_TRUE(now.count(name) == 1 && now.at(name) == bytes) << name << " differs";
  }
  EXPECT_EQ(now_names, expected_names);
}

void CopyExamples(const ScratchDir& dir) {
  fs::copy(kExamples, dir.path(), fs::copy_options::recursive);
}

// Two copies of a program started at once in one directory.
struct TwoCopies {
  TwoCopies(const ScratchDir& dir, const std::string& program)
      : a(dir.path(), program), b(dir.path(), program) {}

  // Waits until one of them has ended; that one is refused and the other is running. False
  // when neither ends.
  bool Sort() {
    for (int i = 0; i < 250; ++i) {
      for (TmuxSession* s : {&a, &b}) {
        if (s->Capture().find("[exit ") != std::string::npos) {
          refused = s;
          running = s == &a ? &b : &a;
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  TmuxSession a;
  TmuxSession b;
  TmuxSession* refused = nullptr;
  TmuxSession* running = nullptr;
};

// The Viewer run to its end in a copy of the examples: what one uninterrupted run leaves.
Files OneViewerRun(const std::function<void(const ScratchDir&)>& fill, const char* ready) {
  ScratchDir dir;
  fill(dir);
  TmuxSession tmux(dir.path(), kScan);
  EXPECT_TRUE(tmux.WaitFor(ready, 30000)) << tmux.Capture();
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  return FilesOf(dir);
}

TEST(InstancesTest, OfTwoViewersStartedAtOnceOneImportsAndTheOtherRefuses) {
  const Files once = OneViewerRun(CopyExamples, "║ BRAMBLEWOOD BBS");
  ScratchDir dir;
  CopyExamples(dir);
  TwoCopies copies(dir, kScan);
  ASSERT_TRUE(copies.Sort()) << copies.a.Capture() << copies.b.Capture();
  TmuxSession& refused = *copies.refused;
  TmuxSession& running = *copies.running;
  EXPECT_EQ(refused.WaitForExit(), 1);
  EXPECT_NE(refused.Capture().find("Another twkscan is running in this directory"),
            std::string::npos)
      << refused.Capture();
  ASSERT_TRUE(running.WaitFor("║ BRAMBLEWOOD BBS")) << running.Capture();
  running.SendKeys("Escape");
  EXPECT_EQ(running.WaitForExit(), 0);
  ExpectSameFiles(FilesOf(dir), once);  // imported once, no lock file left
}

TEST(InstancesTest, ASecondSystemManagerRefusesAndTouchesNothing) {
  ScratchDir dir;
  CopyExamples(dir);
  TwoCopies copies(dir, kSetup);
  ASSERT_TRUE(copies.Sort()) << copies.a.Capture() << copies.b.Capture();
  TmuxSession& refused = *copies.refused;
  TmuxSession& running = *copies.running;
  EXPECT_EQ(refused.WaitForExit(), 1);
  EXPECT_NE(refused.Capture().find("Another twksetup is running in this directory"),
            std::string::npos)
      << refused.Capture();
  // The one that runs saves its edit; nothing of the other could drop it.
  ASSERT_TRUE(running.WaitFor("Dialing Directory")) << running.Capture();
  int init_status = 0;
  std::string init =
      RunCommand("cd " + ShellQuote(dir.path()) + " && " + kSetup + " --init 2>&1", &init_status);
  EXPECT_EQ(init_status, 1);
  EXPECT_EQ(init, "Another twksetup is running in this directory\n");
  running.SendKeys("a");
  ASSERT_TRUE(running.WaitFor("[ Name ]")) << running.Capture();
  running.SendKeys("AAA Enter 555-0000 Enter 2400 Enter 5 Enter");
  ASSERT_TRUE(running.WaitFor("01     AAA")) << running.Capture();
  running.SendKeys("Escape");
  EXPECT_EQ(running.WaitForExit(), 0);
  EXPECT_EQ(dir.Read("twk.dt2").rfind("AAA\r\n555-0000\r\n 5 \r\n2400\r\n", 0), 0u);
  EXPECT_FALSE(dir.Exists("TWKSETUP.LCK"));
}

TEST(InstancesTest, AViewerAndASystemManagerRunSideBySide) {
  const Files once = OneViewerRun(CopyExamples, "║ BRAMBLEWOOD BBS");
  ScratchDir dir;
  CopyExamples(dir);
  TmuxSession viewer(dir.path(), kScan);
  ASSERT_TRUE(viewer.WaitFor("║ BRAMBLEWOOD BBS")) << viewer.Capture();
  TmuxSession setup(dir.path(), kSetup);
  ASSERT_TRUE(setup.WaitFor("Dialing Directory")) << setup.Capture();
  setup.SendKeys("Escape");
  EXPECT_EQ(setup.WaitForExit(), 0);
  viewer.SendKeys("Escape");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  ExpectSameFiles(FilesOf(dir), once);
}

// A lock file's name that is a link (to nothing yet, outside): each program refuses to start,
// creates nothing through the link and leaves the directory as it was.
TEST(InstancesTest, ALockFileThatIsALinkIsRefusedAndNothingIsWrittenThroughIt) {
  for (const std::string lock : {"TWKSCAN.LCK", "TWKSETUP.LCK"}) {
    SCOPED_TRACE(lock);
    ScratchDir dir;
    ScratchDir outside;
    CopyExamples(dir);
    if (lock == "TWKSETUP.LCK") {
      fs::remove(dir.PathOf("twk.dt1"));
      fs::remove(dir.PathOf("twk.dt2"));
    }
    const Files before = FilesOf(dir);
    ASSERT_EQ(symlink(outside.PathOf("made").c_str(), dir.PathOf(lock).c_str()), 0);
    const std::string program = lock == "TWKSCAN.LCK" ? "twkscan" : "twksetup";
    const std::string refusal =
        program + ": " + lock + " is a symbolic link: remove it to start " + program + " here";
    if (lock == "TWKSCAN.LCK") {
      TmuxSession tmux(dir.path(), kScan);
      EXPECT_EQ(tmux.WaitForExit(), 1);
      EXPECT_NE(tmux.Capture().find(refusal), std::string::npos) << tmux.Capture();
    } else {
      int status = 0;
      EXPECT_EQ(
          RunCommand("cd " + ShellQuote(dir.path()) + " && " + kSetup + " --init 2>&1", &status),
          refusal + "\n");
      EXPECT_EQ(status, 1);
      TmuxSession tmux(dir.path(), kSetup);
      EXPECT_EQ(tmux.WaitForExit(), 1);
      EXPECT_NE(tmux.Capture().find(refusal), std::string::npos) << tmux.Capture();
    }
    EXPECT_TRUE(outside.Names().empty());
    struct stat link {};
    EXPECT_TRUE(lstat(dir.PathOf(lock).c_str(), &link) == 0 && S_ISLNK(link.st_mode));
    fs::remove(dir.PathOf(lock));
    ExpectSameFiles(FilesOf(dir), before);
  }
}

// Two systems with many files and messages: an import long enough (some tenths of a second) to be
// caught half-way.
void LargeCaptures(const ScratchDir& dir) {
  dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n\r\n");
  constexpr int kCount = 80000;
  for (std::string key : {"BIGONE", "BIGTWO"}) {
    std::string usr;
    for (std::string line :
         {key, std::string("u2"), std::string("u3"), std::to_string(kCount), std::string("v5"),
          std::string("42"), std::string("20"), std::string("01-05-89"), std::string("3"),
          std::string("7"), std::string("12-25-88"), std::string("12:34"), std::string("00:15")}) {
      usr += line + "\r\n";
    }
    dir.Write(key + ".USR", usr);
    std::string messages = "banner\r\n";
    std::string files;
    for (int n = 0; n < kCount; ++n) {
      std::string number = std::to_string(100000 + n);
      messages += "Date: 02-02-89 (10:00)  Number: " + number + "\r\nTo: JOHN DOE\r\n" +
                  "From: SYSOP\r\nSubj: Message " + number + "\r\n" + std::string(79, ' ') +
                  "\r\nline a " + number + "\r\nline b\r\nline c\r\n";
      std::string name = "F" + std::to_string(1000000 + (n * 7919) % kCount) + ".ZIP";
      name.resize(14, ' ');
      std::string size = std::to_string(n);
      files +=
          name + std::string(7 - size.size(), ' ') + size + "  01-02-89  about " + number + "\r\n";
    }
    dir.Write(key + ".MSG", messages);
    dir.Write(key + ".FLS", files);
  }
}

// SIGTERM, SIGHUP and SIGINT at several moments of the import leave no temporary file and no
// lock; the next run finishes the job exactly as one uninterrupted run.
TEST(SignalTest, ASignalDuringALargeImportLosesNothing) {
  const Files once = OneViewerRun(LargeCaptures, "║ BIGONE");
  struct Moment {
    const char* after;  // shown on the screen
    int delay_ms;       // and then this long
    int signal;
  };
  const Moment moments[] = {
      {"Appending new files", 0, SIGTERM},
      {"Appending new messages", 0, SIGHUP},
      {"Appending new messages", 100, SIGINT},
      {"BIGTWO", 0, SIGHUP},
      {"BIGTWO", 200, SIGTERM},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(std::string(strsignal(m.signal)) + " after " + m.after + " and " +
                 std::to_string(m.delay_ms) + " ms");
    ScratchDir dir;
    LargeCaptures(dir);
    {
      TmuxSession tmux(dir.path(), kScan);
      ASSERT_TRUE(tmux.WaitFor(m.after, 30000)) << tmux.Capture();
      std::this_thread::sleep_for(std::chrono::milliseconds(m.delay_ms));
      // Ctrl+C's SIGINT would reach the pane's shell as well, which then tells no status.
      int pid = tmux.Pid();
      ASSERT_GT(pid, 0);
      kill(pid, m.signal);
      int status = tmux.WaitForExit(30000);
      EXPECT_TRUE(status == 0 || status > 128) << status;  // done already, or ended by it
    }
    for (const std::string& name : dir.Names()) {
      EXPECT_TRUE(name.rfind(".twk-", 0) != 0 && name != "TWKSCAN.LCK") << name << " left";
    }
    TmuxSession tmux(dir.path(), kScan);
    ASSERT_TRUE(tmux.WaitFor("║ BIGONE", 30000)) << tmux.Capture();
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    ExpectSameFiles(FilesOf(dir), once);
  }
}

}  // namespace
}  // namespace twk::test
