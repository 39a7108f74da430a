// SPDX-License-Identifier: MIT
#pragma once
// One test's world: a scratch working directory, a key script and the PC that runs on them.

#include <string_view>

#include "platform/headless/headless_backend.h"
#include "platform/headless/scratch_dir.h"
#include "platform/pc.h"

namespace twk::test {

struct TestPc {
  // `rows`: the rows of the terminal the screens have, as a taller one gives them.
  explicit TestPc(std::string_view script = "", int rows = kRows) : keys(script, rows) {}

  ScratchDir dir;
  HeadlessBackend keys;
  Pc pc{keys, dir.path()};
};

}  // namespace twk::test
