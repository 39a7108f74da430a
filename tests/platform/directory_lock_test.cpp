// SPDX-License-Identifier: MIT
#include "platform/directory_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/headless/scratch_dir.h"
#include "tests/support/as_nobody.h"

namespace twk {
namespace {

using Outcome = DirectoryLock::Outcome;

TEST(DirectoryLockTest, OneHolderAtATimeAndNothingStaleAfterADeath) {
  test::ScratchDir dir;
  {
    DirectoryLock first(dir.path(), "TWKSCAN.LCK");
    ASSERT_EQ(first.outcome(), Outcome::kHeld);
    EXPECT_EQ(DirectoryLock(dir.path(), "TWKSCAN.LCK").outcome(), Outcome::kBusy);
    // The other program's lock is another file: both run side by side.
    EXPECT_EQ(DirectoryLock(dir.path(), "TWKSETUP.LCK").outcome(), Outcome::kHeld);
  }
  EXPECT_TRUE(dir.Names().empty()) << "the lock files go with their holders";

  // A holder killed outright leaves its file, but not its lock.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DirectoryLock held(dir.path(), "TWKSCAN.LCK");
    raise(SIGKILL);
    _exit(3);
  }
  waitpid(child, nullptr, 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"TWKSCAN.LCK"});
  {
    DirectoryLock next(dir.path(), "TWKSCAN.LCK");
    EXPECT_EQ(next.outcome(), Outcome::kHeld);
  }
  EXPECT_TRUE(dir.Names().empty());
}

// A directory two users share: the second user's copy is refused too, whatever the first
// user's umask.
TEST(DirectoryLockTest, AnotherUsersCopyIsRefusedToo) {
  test::ScratchDir dir;
  chmod(dir.path().c_str(), 0777);
  mode_t mask = umask(077);
  DirectoryLock held(dir.path(), "TWKSCAN.LCK");
  umask(mask);
  ASSERT_EQ(held.outcome(), Outcome::kHeld);
  auto outcome = test::AsNobody([&] {
    return DirectoryLock(dir.path(), "TWKSCAN.LCK").outcome() == Outcome::kBusy ? "busy" : "not";
  });
  if (!outcome) {
    GTEST_SKIP() << "cannot become an unprivileged user";
  }
  EXPECT_EQ(*outcome, "busy");
}

}  // namespace
}  // namespace twk
