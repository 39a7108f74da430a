// SPDX-License-Identifier: MIT
#pragma once
// A run that reaches the disk through commit steps, counted and killed at one of them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace twk::test {

// A run with the hook that sees its commit steps.
using HookedRun = std::function<void(const CommitHook&)>;

inline std::string StepName(CommitStep step, std::string_view name) {
  static const char* const kSteps[] = {"sync of ", "rename of ", "delete of "};
  return kSteps[static_cast<int>(step)] + std::string(name);
}

// The commit steps of a whole run, by name.
inline std::vector<std::string> StepsOfARun(const HookedRun& run) {
  std::vector<std::string> steps;
  run([&](CommitStep step, std::string_view name) { steps.push_back(StepName(step, name)); });
  return steps;
}

// Runs `run` in a child process that is killed just before its commit step numbered `kill_at`
// (from 0).
inline void RunKilledAt(std::size_t kill_at, const HookedRun& run) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::size_t seen = 0;
    try {
      run([&](CommitStep, std::string_view) {
        if (seen++ == kill_at) {
          raise(SIGKILL);
        }
      });
    } catch (...) {
    }
    _exit(3);  // the step was never reached
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The number of the first step of that name, or the number of steps when none has it.
inline std::size_t StepNumber(const std::vector<std::string>& steps, std::string_view name) {
  std::size_t at = 0;
  while (at < steps.size() && steps[at] != name) {
    ++at;
  }
  return at;
}

}  // namespace twk::test
