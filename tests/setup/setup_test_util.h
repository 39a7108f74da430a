#pragma once
// Running the System Manager in-process on a scripted keyboard.

#include <sys/stat.h>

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

}  // namespace twk::test
