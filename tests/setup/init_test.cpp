// SPDX-License-Identifier: MIT
// twksetup --init: the two configuration files from nothing, never over existing ones.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "formats/config_files.h"
#include "platform/headless/scratch_dir.h"
#include "setup/setup_state.h"

namespace twk {
namespace {

using test::ScratchDir;

// Runs InitDataDirectory on scratch directories and judges it by the outcome it returns and by
// what is then on disk. One test starts from nothing and reads the new files back through the
// format readers; the other starts with one or both files in place and compares names and bytes
// before and after.
TEST(InitTest, CreatesParametersThatReadBackAndAnEmptyDirectory) {
  ScratchDir dir;
  Dos dos(dir.path());
  InitOutcome outcome = InitDataDirectory(dos);
  EXPECT_TRUE(outcome.created);
  EXPECT_NE(outcome.message.find("Next: start twksetup here"), std::string::npos);
  EXPECT_NE(outcome.message.find("QWK"), std::string::npos);  // packets beside the captures
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"twk.dt1", "twk.dt2"}));
  EXPECT_EQ(ReadUserParameters(dos), (UserParameters{"", "", "", "00:00:00", "0"}));
  EXPECT_EQ(ReadUserNameLines(dos).first_name, "");
  EXPECT_EQ(dir.Read("twk.dt2"), "");
  EXPECT_TRUE(ReadDialingDirectory(dos).empty());
  struct stat st {};
  ASSERT_EQ(stat(dir.PathOf("twk.dt1").c_str(), &st), 0);
  // st_mode also carries the file type, so the mask leaves the permission bits: read and write for
  // the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InitTest, RefusesAndChangesNothingWhenEitherFileExists) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string named;  // the file the refusal names
  };
  // The third case holds the name in upper case, yet the refusal must say twk.dt1, so the lookup
  // ignores case; with both files there, twk.dt1 is the one named. The last case shows that an
  // empty file counts as existing.
  const Case cases[] = {
      {{{"twk.dt1", "JOHN\r\nDOE\r\nPW\r\n01:00:00\r\n3\r\n"}}, "twk.dt1"},
      {{{"twk.dt2", "BBS\r\n555\r\n 30 \r\n2400\r\n"}}, "twk.dt2"},
      {{{"TWK.DT1", "A\r\n"}, {"twk.dt2", ""}}, "twk.dt1"},
      {{{"twk.dt1", ""}}, "twk.dt1"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    for (const auto& [name, bytes] : c.files) {
      dir.Write(name, bytes);
    }
    std::vector<std::string> before = dir.Names();
    Dos dos(dir.path());
    InitOutcome outcome = InitDataDirectory(dos);
    EXPECT_FALSE(outcome.created) << c.named;
    // Position 0 means the message begins with this text.
    EXPECT_EQ(outcome.message.find(c.named + " already exists in " + dir.path()), 0u)
        << outcome.message;
    EXPECT_EQ(dir.Names(), before);
    for (const auto& [name, bytes] : c.files) {
      EXPECT_EQ(dir.Read(name), bytes) << name;
    }
  }
}

}  // namespace
}  // namespace twk
