// SPDX-License-Identifier: MIT
#pragma once
// The world of the import's safety tests (tests/support/second_call.h) and a whole run of the
// Viewer on it.

#include <string>

#include "scan/viewer.h"
#include "tests/support/second_call.h"
#include "tests/support/test_pc.h"

namespace twk::test {

// A whole run of the Viewer in the directory: start-up, the import, Esc at the system list.
inline void RunViewerIn(const std::string& directory, const CommitHook& hook = {}) {
  test::HeadlessBackend keys("<Esc>");
  Pc pc(keys, directory);
  pc.dos.SetCommitHook(hook);
  RunViewer(pc);
}

}  // namespace twk::test
