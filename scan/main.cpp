// twkscan: the Viewer in the real terminal.

#include "platform/terminal/terminal.h"
#include "scan/viewer.h"

int main(int argc, char** argv) {
  const twk::ProgramInfo info{
      "twkscan",
      "The Tarnwick Viewer: imports the captures the dialer left in the current directory and\n"
      "shows the new and all files, the messages and the account statistics of each system.",
      "It works in the current directory and takes no arguments.\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"};
  return twk::RunInTerminal(argc, argv, info, twk::RunViewer);
}
