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

// A lock file's name taken by something else is refused, whatever it is, and nothing outside
// the directory is created or changed through it; it stays for the user to remove.
TEST(DirectoryLockTest, ANameThatIsNoLockFileOfOursIsRefused) {
  struct Case {
    const char* what;
    const char* refusal;
  };
  const Case cases[] = {
      {"a link to a file outside", "is a symbolic link"},
      {"a link to nothing outside", "is a symbolic link"},
      {"a hard link to a file outside", "is a hard link"},
      {"a directory", "is no regular file"},
      {"a FIFO", "is no regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    test::ScratchDir outside;
    outside.Write("secret", "kept");
    const std::string secret = outside.PathOf("secret");
    chmod(secret.c_str(), 0600);
    const std::string lock = dir.PathOf("TWKSCAN.LCK");
    const std::string what = c.what;
    if (what == "a link to a file outside") {
      ASSERT_EQ(symlink(secret.c_str(), lock.c_str()), 0);
    } else if (what == "a link to nothing outside") {
      ASSERT_EQ(symlink(outside.PathOf("made").c_str(), lock.c_str()), 0);
    } else if (what == "a hard link to a file outside") {
      ASSERT_EQ(link(secret.c_str(), lock.c_str()), 0);
    } else if (what == "a directory") {
      ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
    } else {
      ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    }
    for (int run = 0; run < 2; ++run) {
      DirectoryLock refused(dir.path(), "TWKSCAN.LCK");
      EXPECT_EQ(refused.outcome(), Outcome::kRefused);
      EXPECT_EQ(refused.refusal(), c.refusal);
    }
    EXPECT_EQ(outside.Names(), std::vector<std::string>{"secret"});
    EXPECT_EQ(outside.Read("secret"), "kept");
    struct stat kept {};
    ASSERT_EQ(stat(secret.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 07777, 0600u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"TWKSCAN.LCK"});
  }
}

}  // namespace
}  // namespace twk
