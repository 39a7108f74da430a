// twksetup: the System Manager in the real terminal.

#include "platform/terminal/terminal.h"
#include "setup/setup_state.h"

int main(int argc, char** argv) {
  const twk::ProgramInfo info{
      "twksetup",
      "The Tarnwick System Manager: edits the dialing directory (twk.dt2) and the user\n"
      "parameters (twk.dt1) that the dialer reads, in the current directory.",
      "It works in the current directory and takes no arguments. Both files must exist.\n"
      "It ends with status 0 after Save & Exit and 1 when a file is missing or cannot be used.\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"};
  return twk::RunInTerminal(argc, argv, info, twk::RunSetup);
}
