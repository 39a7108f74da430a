// SPDX-License-Identifier: MIT
// A Viewer killed while it imports: its next start settles what the killed run left before it
// imports anything, so that the run gives what one uninterrupted run gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scan/second_call.h"
#include "tests/support/killed_run.h"

namespace twk {
namespace {

using test::ScratchDir;

// Killed before a file of the import takes its name (a temporary left behind) and before the
// deletes that follow an import note: the next start of the Viewer finishes the job.
TEST(CrashTest, TheNextStartSettlesAKilledImportFirst) {
  ScratchDir clean;
  test::SecondCall(clean);
  const std::vector<std::string> steps =
      test::StepsOfARun([&](const CommitHook& hook) { test::RunViewerIn(clean.path(), hook); });
  for (const char* step : {"rename of ALPHA.002", "delete of ALPHA.MSG"}) {
    SCOPED_TRACE(std::string("killed before the ") + step);
    const std::size_t kill_at = test::StepNumber(steps, step);
    ASSERT_LT(kill_at, steps.size());
    ScratchDir dir;
    test::SecondCall(dir);
    test::RunKilledAt(kill_at,
                      [&](const CommitHook& hook) { test::RunViewerIn(dir.path(), hook); });
    test::RunViewerIn(dir.path());
    test::ExpectSameFiles(dir, clean);
  }
}

}  // namespace
}  // namespace twk
