// SPDX-License-Identifier: MIT
// A Viewer killed at any step that decides what reaches the disk: the next run finishes the job
// exactly, as one uninterrupted run would have done it, and leaves nothing else behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/scan/second_call.h"

namespace twk {
namespace {

using test::ExpectSameFiles;
using test::RunViewerIn;
using test::ScratchDir;
using test::SecondCall;

// Runs the Viewer in a child process that is killed just before the commit step numbered
// `kill_at` (from 0).
void RunKilledAt(const ScratchDir& dir, std::size_t kill_at) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::size_t seen = 0;
    try {
      RunViewerIn(dir.path(), [&](CommitStep, std::string_view) {
        if (seen++ == kill_at) {
          raise(SIGKILL);
        }
      });
    } catch (...) {
    }
    _exit(3);  // the step was never reached
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The commit steps of a whole run, by name.
std::vector<std::string> StepsOfARun(const ScratchDir& dir) {
  std::vector<std::string> steps;
  RunViewerIn(dir.path(), [&](CommitStep step, std::string_view name) {
    steps.push_back(test::StepName(step, name));
  });
  return steps;
}

TEST(CrashTest, AKillAtAnyCommitStepThenARunGiveWhatOneRunGives) {
  ScratchDir clean;
  SecondCall(clean);
  const std::vector<std::string> steps = StepsOfARun(clean);
  ASSERT_GE(steps.size(), 18u);  // per system three syncs, two renames, three deletes at least

  for (std::size_t kill_at = 0; kill_at < steps.size(); ++kill_at) {
    SCOPED_TRACE("killed before the " + steps[kill_at]);
    ScratchDir dir;
    SecondCall(dir);
    RunKilledAt(dir, kill_at);
    RunViewerIn(dir.path());
    ExpectSameFiles(dir, clean);
  }
}

// A board's packets whose members are kept in its folder, the second with members of the names
// the first brought: killed at any step, the run after it keeps each member once, under the name
// one clean run gives it.
TEST(CrashTest, AKillAtAnyStepKeepsEveryMemberOfAPacketOnce) {
  auto packets = [](const ScratchDir& dir) {
    dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n\r\n");
    dir.Write("MEMBERS.QWK", test::Fixture("MEMBERS.QWK"));
    dir.Write("MEMBERS2.QWK", test::Fixture("MEMBERS2.QWK"));
  };
  ScratchDir clean;
  packets(clean);
  const std::vector<std::string> steps = StepsOfARun(clean);
  ASSERT_TRUE(clean.Exists("TESTBRD.FIL/BLT-0~2.1"));
  for (std::size_t kill_at = 0; kill_at < steps.size(); ++kill_at) {
    SCOPED_TRACE("killed before the " + steps[kill_at]);
    ScratchDir dir;
    packets(dir);
    RunKilledAt(dir, kill_at);
    RunViewerIn(dir.path());
    ExpectSameFiles(dir, clean);
  }
}

// Killed when ALPHA's system file is in place but its captures are not yet deleted; then the
// dialer calls ALPHA again before the Viewer runs. The new captures are not the ones the import
// took: they stay and are imported, and nothing of the earlier call is stored twice.
TEST(CrashTest, CapturesWrittenAnewAfterACrashAreImportedNotDeleted) {
  auto third_call = [](const ScratchDir& dir) {
    dir.Write("ALPHA.USR", test::UserCaptureLines("ALPHA", "2", "03-03-89"));
    dir.Write("ALPHA.MSG", test::Messages(5, 2));
  };
  ScratchDir clean;
  SecondCall(clean);
  const std::vector<std::string> steps = StepsOfARun(clean);
  third_call(clean);
  RunViewerIn(clean.path());

  std::size_t kill_at = 0;
  while (kill_at < steps.size() && steps[kill_at] != "delete of ALPHA.MSG") {
    ++kill_at;
  }
  ASSERT_LT(kill_at, steps.size());
  ScratchDir dir;
  SecondCall(dir);
  RunKilledAt(dir, kill_at);
  third_call(dir);
  RunViewerIn(dir.path());
  ExpectSameFiles(dir, clean);
}

// Another program removes a capture after the import read it: deleting it is no error.
TEST(CrashTest, ACaptureGoneWhenItIsDeletedIsNoError) {
  ScratchDir clean;
  SecondCall(clean);
  RunViewerIn(clean.path());
  ScratchDir dir;
  SecondCall(dir);
  RunViewerIn(dir.path(), [&](CommitStep step, std::string_view name) {
    if (step == CommitStep::kDelete && (name == "ALPHA.MSG" || name == "BRAVO.FLS")) {
      std::remove(dir.PathOf(name).c_str());
    }
  });
  ExpectSameFiles(dir, clean);
}

// Killed when ALPHA's system file is in place but its captures are not yet deleted; at the next
// run the system file or a capture is there but cannot be read (a directory in its place). That
// run settles nothing of ALPHA: had it taken the import for one that never happened, the run
// after it, with the file readable again, would store ALPHA's messages twice.
TEST(CrashTest, AnInterruptedImportWhoseFilesCannotBeReadIsSettledLater) {
  ScratchDir clean;
  SecondCall(clean);
  const std::vector<std::string> steps = StepsOfARun(clean);
  std::size_t kill_at = 0;
  while (kill_at < steps.size() && steps[kill_at] != "delete of ALPHA.MSG") {
    ++kill_at;
  }
  ASSERT_LT(kill_at, steps.size());
  for (const char* name : {"ALPHA.001", "ALPHA.MSG"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    SecondCall(dir);
    RunKilledAt(dir, kill_at);
    std::rename(dir.PathOf(name).c_str(), dir.PathOf("aside").c_str());
    ASSERT_EQ(mkdir(dir.PathOf(name).c_str(), 0777), 0);
    RunViewerIn(dir.path());
    EXPECT_TRUE(dir.Exists("ALPHA.IMP"));
    EXPECT_TRUE(dir.Exists("ALPHA.USR"));
    rmdir(dir.PathOf(name).c_str());
    std::rename(dir.PathOf("aside").c_str(), dir.PathOf(name).c_str());
    RunViewerIn(dir.path());
    ExpectSameFiles(dir, clean);
  }
}

}  // namespace
}  // namespace twk
