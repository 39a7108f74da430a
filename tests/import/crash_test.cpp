// SPDX-License-Identifier: MIT
// An import killed at any step that decides what reaches the disk: the next start finishes the
// job exactly, as one uninterrupted run would have done it, and leaves nothing else behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/import_run.h"
#include "tests/support/killed_run.h"
#include "tests/support/second_call.h"

namespace twk {
namespace {

using test::ExpectSameFiles;
using test::ScratchDir;
using test::SecondCall;
using test::StepNumber;

// A start and the import in the directory, its commit steps seen by the hook.
void StartIn(const ScratchDir& dir, const CommitHook& hook = {}) {
  test::StartAndImport(dir.path(), hook);
}

void RunKilledAt(const ScratchDir& dir, std::size_t kill_at) {
  test::RunKilledAt(kill_at, [&](const CommitHook& hook) { StartIn(dir, hook); });
}

std::vector<std::string> StepsOfARun(const ScratchDir& dir) {
  return test::StepsOfARun([&](const CommitHook& hook) { StartIn(dir, hook); });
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
    StartIn(dir);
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
    StartIn(dir);
    ExpectSameFiles(dir, clean);
  }
}

// Killed when ALPHA's system file is in place but its captures are not yet deleted; then the
// dialer calls ALPHA again before the next start. The new captures are not the ones the import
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
  StartIn(clean);

  const std::size_t kill_at = StepNumber(steps, "delete of ALPHA.MSG");
  ASSERT_LT(kill_at, steps.size());
  ScratchDir dir;
  SecondCall(dir);
  RunKilledAt(dir, kill_at);
  third_call(dir);
  StartIn(dir);
  ExpectSameFiles(dir, clean);
}

// Another program removes a capture after the import read it: deleting it is no error.
TEST(CrashTest, ACaptureGoneWhenItIsDeletedIsNoError) {
  ScratchDir clean;
  SecondCall(clean);
  StartIn(clean);
  ScratchDir dir;
  SecondCall(dir);
  StartIn(dir, [&](CommitStep step, std::string_view name) {
    if (step == CommitStep::kDelete && (name == "ALPHA.MSG" || name == "BRAVO.FLS")) {
      std::remove(dir.PathOf(name).c_str());
    }
  });
  ExpectSameFiles(dir, clean);
}

// Killed when ALPHA's system file is in place but its captures are not yet deleted; at the next
// start the system file or a capture is there but cannot be read (a directory in its place).
// That start settles nothing of ALPHA: had it taken the import for one that never happened, the
// start after it, with the file readable again, would store ALPHA's messages twice.
TEST(CrashTest, AnInterruptedImportWhoseFilesCannotBeReadIsSettledLater) {
  ScratchDir clean;
  SecondCall(clean);
  const std::vector<std::string> steps = StepsOfARun(clean);
  const std::size_t kill_at = StepNumber(steps, "delete of ALPHA.MSG");
  ASSERT_LT(kill_at, steps.size());
  for (const char* name : {"ALPHA.001", "ALPHA.MSG"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    SecondCall(dir);
    RunKilledAt(dir, kill_at);
    std::rename(dir.PathOf(name).c_str(), dir.PathOf("aside").c_str());
    ASSERT_EQ(mkdir(dir.PathOf(name).c_str(), 0777), 0);
    StartIn(dir);
    EXPECT_TRUE(dir.Exists("ALPHA.IMP"));
    EXPECT_TRUE(dir.Exists("ALPHA.USR"));
    rmdir(dir.PathOf(name).c_str());
    std::rename(dir.PathOf("aside").c_str(), dir.PathOf(name).c_str());
    StartIn(dir);
    ExpectSameFiles(dir, clean);
  }
}

}  // namespace
}  // namespace twk
