// SPDX-License-Identifier: MIT
// A system's file that is there but cannot be read, met by a view: the program ends with the
// cause.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/scan/browse_fixture.h"
#include "tests/support/fatal_error.h"

namespace twk {
namespace {

// The views read a system's files the import left; one that is there but cannot be read is no
// empty file: the program ends with the cause, as on any failing file operation.
TEST(UnreadableTest, AViewOfAFileThatCannotBeReadEndsWithTheCause) {
  struct Case {
    const char* name;
    const char* keys;  // from the system list to the view that reads the file
  };
  const Case cases[] = {
      {"ALPHANET.002", "<Enter>2<Enter>"},
      {"ALPHANET.003", "<Enter>6<Enter>"},
      {"ALPHANET.004", "<Enter>6<Enter><Enter>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestPc t;
    test::WriteUser(t);
    test::FixtureSystem s;
    s.files = test::NumberedFiles(3);
    s.messages = test::NumberedMessages(2);
    test::WriteSystem(t.pc.dos, s);
    std::filesystem::remove(t.dir.PathOf(c.name));
    ASSERT_EQ(mkdir(t.dir.PathOf(c.name).c_str(), 0777), 0);
    t.keys.Type(c.keys);
    test::FatalError error = test::FatalErrorOf([&] {
      try {
        RunViewer(t.pc);
      } catch (const test::ScriptExhausted&) {
      }
    });
    EXPECT_EQ(error.message, "Path/File access error");
    EXPECT_EQ(error.file, c.name);
  }
}

}  // namespace
}  // namespace twk
