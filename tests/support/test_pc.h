// SPDX-License-Identifier: MIT
#pragma once
// One test's world: a scratch working directory, a key script and the PC that runs on them.

#include <string_view>

#include "platform/pc.h"
#include "tests/support/headless_backend.h"
#include "tests/support/scratch_dir.h"

namespace twk::test {

struct TestPc {
  explicit TestPc(std::string_view script = "") : keys(script) {}

  ScratchDir dir;
  HeadlessBackend keys;
  Pc pc{keys, dir.path()};
};

}  // namespace twk::test
