// SPDX-License-Identifier: MIT
// twkscan: the Viewer in the real terminal.

#include "platform/terminal/program_shell.h"
#include "scan/viewer.h"

// Describes the program in one record and hands it, with the command line, to the shared terminal
// runner, passing the viewer as a callback that works on the terminal and the list of notes given
// to it.
int main(int argc, char** argv) {
  // The four initialisers go by position and adjacent literals join, so a comma lost between two
  // texts would merge them and move the lock file's name into the wrong field.
  const twk::ProgramInfo info{
      "twkscan",
      "The Tarnwick Viewer: imports the captures the dialer left in the current\n"
      "directory and shows the new and all files, the messages and the account\n"
      "statistics of each system.",
      "It works in the current directory and takes no arguments. It reads the user's\n"
      "name from twk.dt1 (twksetup --init creates one), turns the captures (*.USR,\n"
      "*.FLS, *.MSG, see twk-captures(5)) into each system's files (*.001 to *.004)\n"
      "and deletes them. QWK packets of today's boards (*.QWK, *.QW0 to *.QW9) saved\n"
      "there are imported the same way: their messages and new files, not bulletins;\n"
      "replies written there (R, E) wait for twkdial, which takes them to the board.\n"
      "It needs a terminal of at least 80x24. After the screen is given back it says\n"
      "on stderr which captures or packets it left in place and why, what each system\n"
      "imported brought, or that there was nothing to import or show.\n"
      "\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"
      "\n"
      "Exit status: 0 after the farewell, 1 on a fatal error (its message is shown) or\n"
      "when another twkscan runs in this directory, 2 on a usage error or when not\n"
      "started in a terminal that can show the screen. See twkscan(1).\n",
      "TWKSCAN.LCK"};
  // The result becomes the process's exit status, so it has to keep to the 0, 1 and 2 promised in
  // the help text above.
  return twk::RunInTerminal(argc, argv, info, [](twk::Pc& pc, std::vector<std::string>& notes) {
    return twk::RunViewer(pc, notes);
  });
}
