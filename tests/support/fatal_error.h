// SPDX-License-Identifier: MIT
#pragma once
// What a call ends with, for the tests of fatal errors: the runtime's message, the file and the
// cause, all empty when it ends without one (so that an expected error that never comes fails the
// test's comparison).

#include <optional>
#include <string>

#include "platform/runtime_error.h"

namespace twk::test {

struct FatalError {
  std::string message;  // "" when the call ended normally
  std::string file;
  std::optional<ErrorCause> cause;
};

template <typename F>
FatalError FatalErrorOf(F&& call) {
  try {
    call();
  } catch (const RuntimeError& e) {
    return {e.what(), e.file(), e.cause()};
  }
  return {};
}

}  // namespace twk::test
