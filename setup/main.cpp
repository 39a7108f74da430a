// SPDX-License-Identifier: MIT
// twksetup: the System Manager in the real terminal.

#include "platform/terminal/terminal.h"
#include "setup/setup_state.h"

int main(int argc, char** argv) {
  const twk::ProgramInfo info{
      "twksetup",
      "The Tarnwick System Manager: edits the dialing directory (twk.dt2) and the user\n"
      "parameters (twk.dt1) that the dialer reads.",
      "It works in the current directory and takes no arguments. Both twk.dt1 and twk.dt2\n"
      "must exist there; it rewrites them but never creates them. It needs a terminal of at\n"
      "least 80x25.\n"
      "\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"
      "\n"
      "Exit status: 0 after Esc on the main screen, 1 on a fatal error or a missing\n"
      "configuration file (its message is shown) or when another twksetup runs in this\n"
      "directory, 2 on a usage error or when not started in a terminal. See twksetup(1).\n",
      "TWKSETUP.LCK"};
  return twk::RunInTerminal(argc, argv, info, twk::RunSetup);
}
