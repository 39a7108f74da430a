// SPDX-License-Identifier: MIT
#pragma once
// The life of a program in the real terminal around its screens: the options, the checks before
// the terminal is taken, the directory lock, the run with the terminal given back on every way
// out, and what is printed after it.

#include <functional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace twk {

// What a program tells about itself for --help and --version, and its own option.
struct ProgramInfo {
  const char* name;     // "twkscan"
  const char* summary;  // one line for --help
  const char* help;     // the rest of --help
  // The lock file that keeps a second copy out of the working directory ("TWKSCAN.LCK"); none
  // when null.
  const char* lock_name = nullptr;
  // --init: run in the working directory without the terminal; answers the exit status. Null
  // when the program has no such option.
  int (*init)(const std::string& directory) = nullptr;
};

// A program's run in the terminal: answers the exit status and may leave lines in `notes`, which
// are printed on stderr, after the program's name, once the terminal is restored.
using TerminalProgram = std::function<int(Pc& pc, std::vector<std::string>& notes)>;

// The whole life of a program in a terminal: the arguments (--help, --version, --init where the
// program has it, else a usage error with status 2), the terminal tests (status 2 when not on
// one, or on one whose type cannot show the screen), the directory lock (one line and status 1
// when another copy runs in the directory), the run, its notes, and on a fatal error the message
// and file after the terminal is restored (status 1).
int RunInTerminal(int argc, char** argv, const ProgramInfo& info, const TerminalProgram& run);

}  // namespace twk
