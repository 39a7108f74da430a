// SPDX-License-Identifier: MIT
// A small program for the real-terminal tests: a framed screen that shows every key it reads
// as a PC key (character and scan code), until 'q'; 'w' works without reading keys until the
// test lets it stop. It exercises the terminal backend alone.

#include <chrono>
#include <cstdio>
#include <thread>

#include "lib/screen.h"
#include "platform/runtime_error.h"
#include "platform/terminal/program_shell.h"

namespace {

// Long work that reads no key and leaves the screen alone, as the import does while it merges
// a large capture: file operations after one status line, every 20 ms, until a file named STOP
// appears in the directory. The test decides when the work ends, however slow the machine.
void Work(twk::Pc& pc) {
  pc.console.Locate(23, 3);
  pc.console.Print("working");
  twk::SafeFile file = pc.dos.Replace("probe.txt");
  file.WriteLine("probe");
  file.Commit();
  while (!pc.dos.CanOpen("STOP")) {
    pc.dos.OpenInput("probe.txt").ReadLine();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pc.console.Locate(23, 3);
  pc.console.Print("done   ");
}

int Probe(twk::Pc& pc) {
  twk::DrawBox(pc, 2, 2, 79, 23, " Keys ", 2, 0, 11, 0, 0);
  pc.console.Color(14, 0);
  pc.console.Locate(3, 3);
  pc.console.Print("ready");
  for (int row = 4;; row = row == 22 ? 4 : row + 1) {
    twk::PcKey key = pc.keyboard.WaitKey();
    if (key == twk::PcKey::Char('q')) {
      return 0;
    }
    if (key == twk::PcKey::Char('w')) {
      Work(pc);
      continue;
    }
    char line[40];
    std::snprintf(line, sizeof line, "key %3d %3d   ", key.ch, key.scan);
    pc.console.Locate(row, 3);
    pc.console.Print(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const twk::ProgramInfo info{"key_probe", "Shows the keys it reads.", ""};
  return twk::RunInTerminal(argc, argv, info,
                            [](twk::Pc& pc, std::vector<std::string>&) { return Probe(pc); });
}
