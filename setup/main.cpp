// SPDX-License-Identifier: MIT
// twksetup: the System Manager in the real terminal, and --init for a directory from nothing.

#include <cstdio>

#include "platform/runtime_error.h"
#include "platform/terminal/program_shell.h"
#include "setup/setup_state.h"

namespace {

// Turns the outcome of InitDataDirectory into an exit status: 0 when both files were made, 1 when
// one already existed or a write failed. A refusal comes back as an ordinary outcome with created
// false; only a RuntimeError takes the catch below.
int Init(const std::string& directory) {
  twk::Dos dos(directory);
  try {
    twk::InitOutcome outcome = twk::InitDataDirectory(dos);
    // The message already ends in a newline, so the format adds none, unlike the one in the catch.
    // Passed as an argument, a directory name holding a percent sign prints unchanged.
    std::fprintf(outcome.created ? stdout : stderr, "twksetup: %s", outcome.message.c_str());
    return outcome.created ? 0 : 1;
  } catch (const twk::RuntimeError& e) {
    std::fprintf(stderr, "twksetup: %s: %s\n", e.what(), e.file().c_str());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The members are filled by position, so their order matters. The help text repeats the statuses
  // Init returns and the 00:00:00 that InitDataDirectory writes; a change there must be made here
  // too.
  const twk::ProgramInfo info{
      "twksetup",
      "The Tarnwick System Manager: edits the dialing directory (twk.dt2) and the user\n"
      "parameters (twk.dt1) that the dialer reads.",
      "It works in the current directory. Both twk.dt1 and twk.dt2 must exist there;\n"
      "it rewrites them but creates them only with --init. The dialer reads both and\n"
      "leaves its captures in the same directory, where twkscan imports them. It needs\n"
      "a terminal of at least 80x24.\n"
      "\n"
      "  --init     create twk.dt1 (empty names and password, dialing time 00:00:00)\n"
      "             and an empty twk.dt2 in the current directory, then exit; refuses,\n"
      "             changing nothing, when either exists\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"
      "\n"
      "Exit status: 0 after Esc on the main screen or a done --init, 1 on a fatal\n"
      "error, a missing configuration file or a refused --init (its message is shown)\n"
      "or when another twksetup runs in this directory, 2 on a usage error or when not\n"
      "started in a terminal that can show the screen. See twksetup(1).\n",
      "TWKSETUP.LCK", Init};
  return twk::RunInTerminal(argc, argv, info, [](twk::Pc& pc, std::vector<std::string>& notes) {
    return twk::RunSetup(pc, notes);
  });
}
