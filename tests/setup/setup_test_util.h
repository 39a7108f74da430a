// SPDX-License-Identifier: MIT
#pragma once
// Running the System Manager in-process on a scripted keyboard.

#include <sys/stat.h>

#include <memory>
#include <string>

#include "setup/setup_state.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_pc.h"

namespace twk::test {

inline constexpr const char* kUserFile = "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\nFIFTH\r\n";

// A directory entry as twk.dt2 holds it.
inline std::string EntryLines(std::string_view name, std::string_view phone = "555-1234",
                              std::string_view delay = " 5 ", std::string_view baud = "2400") {
  return std::string(name) + "\r\n" + std::string(phone) + "\r\n" + std::string(delay) + "\r\n" +
         std::string(baud) + "\r\n";
}

// The System Manager's exit status, or -1 when it was still waiting as the script ran out.
inline int RunScript(TestPc& t, std::string_view script) {
  t.keys.Type(script);
  try {
    return RunSetup(t.pc);
  } catch (const ScriptExhausted&) {
    return -1;
  }
}

// The inode of a file: a safe replacement gives the name a new one.
inline ino_t InodeOf(const ScratchDir& dir, std::string_view name) {
  struct stat st {};
  stat(dir.PathOf(name).c_str(), &st);
  return st.st_ino;
}

// A System Manager started afresh for every script on the same files: each run shows the state
// its whole script reaches.
struct Session {
  explicit Session(std::string dt2_file, std::string dt1_file = kUserFile)
      : dt1(std::move(dt1_file)), dt2(std::move(dt2_file)) {
    Run("");
  }
  // Starts the program in a fresh directory holding the two files and types the script.
  int Run(std::string_view script) {
    t = std::make_unique<TestPc>();
    t->dir.Write("twk.dt1", dt1);
    t->dir.Write("twk.dt2", dt2);
    inode = InodeOf();
    dt1_inode = test::InodeOf(t->dir, "twk.dt1");
    return RunScript(*t, script);
  }
  ino_t InodeOf() const { return test::InodeOf(t->dir, "twk.dt2"); }
  const Video& video() const { return t->pc.video; }
  std::string Row(int row) const { return TextAt(t->pc.video, row, 6, 72); }
  std::string Read(std::string_view name) const { return t->dir.Read(name); }
  // True when the last run left twk.dt2 as it found it, not even rewritten.
  bool Untouched() const { return InodeOf() == inode && Read("twk.dt2") == dt2; }

  std::string dt1, dt2;
  std::unique_ptr<TestPc> t;
  ino_t inode = 0;      // twk.dt2's before the last run
  ino_t dt1_inode = 0;  // twk.dt1's before the last run
};

}  // namespace twk::test
