// SPDX-License-Identifier: MIT
// The System Manager's files when they are links, or there but unreadable.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/setup/setup_test_util.h"
#include "tests/support/as_nobody.h"

namespace twk::test {
namespace {

// A dotfile manager keeps both files in another folder and links them here: after an Add and a
// parameter change both are still links, and their targets hold the new values.
TEST(SetupFilesTest, LinkedConfigurationFilesStayLinks) {
  TestPc t;
  ScratchDir elsewhere;
  elsewhere.Write("user.dt1", kUserFile);
  elsewhere.Write("directory.dt2", EntryLines("MIDDLE"));
  symlink(elsewhere.PathOf("user.dt1").c_str(), t.dir.PathOf("twk.dt1").c_str());
  symlink(elsewhere.PathOf("directory.dt2").c_str(), t.dir.PathOf("twk.dt2").c_str());
  EXPECT_EQ(RunScript(t,
                      "ccjane<Enter>roe<Enter>pass<Enter>23:59:59<Enter><Esc>"
                      "aAAA BBS<Enter>555-0000<Enter>2400<Enter>5<Enter><Esc>"),
            0);
  for (const char* name : {"twk.dt1", "twk.dt2"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(t.dir.PathOf(name))) << name;
  }
  EXPECT_EQ(elsewhere.Read("user.dt1"), "JANE\r\nROE\r\nPASS\r\n23:59:59\r\nFIFTH\r\n");
  EXPECT_EQ(elsewhere.Read("directory.dt2"),
            EntryLines("AAA BBS", "555-0000", " 5 ", "2400") + EntryLines("MIDDLE"));
  EXPECT_EQ(t.dir.Names(), (std::vector<std::string>{"twk.dt1", "twk.dt2"}));
  EXPECT_EQ(elsewhere.Names(), (std::vector<std::string>{"directory.dt2", "user.dt1"}));
}

// A file that is there but cannot be read is named by its cause, never "File not Found".
TEST(SetupFilesTest, AnUnreadableFileIsNamedByItsCause) {
  struct Case {
    const char* name;
    const char* shown;
    const char* cause;
    bool needs_unprivileged;
  };
  const Case cases[] = {
      {"twk.dt1", "TWK.DT1", "Permission denied", true},
      {"twk.dt2", "TWK.DT2", "Permission denied", true},
      {"twk.dt2", "TWK.DT2", "Path/File access error", false},  // a directory
      {"twk.dt1", "TWK.DT1", "Path not found", false},          // a dangling link
  };
  const bool unprivileged = AsNobody([] { return std::string(); }).has_value();
  for (const Case& c : cases) {
    if (c.needs_unprivileged && !unprivileged) {
      std::fprintf(stderr, "cannot become an unprivileged user: %s left\n", c.cause);
      continue;
    }
    TestPc t;
    t.dir.Write("twk.dt1", kUserFile);
    t.dir.Write("twk.dt2", "");
    GiveToNobody(t.dir.path());
    std::string path = t.dir.PathOf(c.name);
    if (c.needs_unprivileged) {
      chmod(path.c_str(), 0);
    } else if (std::string(c.cause) == "Path not found") {
      unlink(path.c_str());
      symlink("gone", path.c_str());
    } else {
      unlink(path.c_str());
      mkdir(path.c_str(), 0755);
    }
    auto names = t.dir.Names();
    auto error_line = AsNobody([&] {
      RunScript(t, "");
      return TextAt(t.pc.video, 9, 1, 80);
    });
    ASSERT_TRUE(error_line) << c.cause;
    std::string expected = "ERROR - " + std::string(c.cause) + "  it is " + c.shown;
    EXPECT_EQ(error_line->substr(0, expected.size()), expected) << c.cause;
    EXPECT_EQ(t.dir.Names(), names) << c.cause;
  }
}

}  // namespace
}  // namespace twk::test
