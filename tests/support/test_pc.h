// SPDX-License-Identifier: MIT
#pragma once
// One test's world: a scratch working directory, a key script and the PC that runs on them.

#include <string_view>

#include "platform/headless/headless_backend.h"
#include "platform/headless/scratch_dir.h"
#include "platform/pc.h"

namespace twk::test {

struct TestPc {
  explicit TestPc(std::string_view script = "") : keys(script) {}

  ScratchDir dir;
  HeadlessBackend keys;
  Pc pc{keys, dir.path()};
};

}  // namespace twk::test
