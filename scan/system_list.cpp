// The system list: every system with a system file, sorted by name, with a highlight bar.

#include "lib/screen.h"
#include "scan/viewer.h"

namespace twk {

void RunSystemList(Viewer& viewer) {
  Pc& pc = viewer.pc;
  for (int row = 6; row <= 22; ++row) {
    pc.console.Locate(row, 1);
    ClearToEol(pc);
  }
  DrawBox(pc, 30, 13, 52, 13, "", 2, 0, 11, 0, 0);
  pc.console.Locate(13, 31);
  pc.console.PrintLine("Searching for Systems");
  FindFirst(pc, viewer.find, "*.001", 0);
  Farewell(viewer);
}

}  // namespace twk
