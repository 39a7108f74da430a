// SPDX-License-Identifier: MIT
#pragma once
// The Viewer run in a dialer test's data directory until its keys run out.

#include <string>
#include <string_view>

#include "platform/headless/headless_backend.h"
#include "scan/viewer.h"
#include "tests/dial/dial_world.h"
#include "tests/support/screen_text.h"

namespace twk::test {

// The screen when the keys ran out, rows 1 to 25.
inline std::string Viewed(World& w, std::string_view keys) {
  HeadlessBackend backend(keys);
  Pc pc(backend, w.dir.path());
  try {
    RunViewer(pc);
  } catch (const ScriptExhausted&) {
  }
  return ScreenText(pc.video, 1, 25);
}

}  // namespace twk::test
