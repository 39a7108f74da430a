// SPDX-License-Identifier: MIT
#pragma once
// What a program that runs without a screen (the dialer) needs of the system: stop requests
// (SIGINT, SIGTERM, SIGHUP) taken as a note, so that the program stops where it chooses, cleans
// up and says why; sleeping without using the CPU until a time or for a while, woken by a stop;
// and whether an output is a terminal.

#include <chrono>
#include <cstdio>

namespace twk {

class StopSignals {
 public:
  // Catches the stop signals for as long as the object lives.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The stop signal that came, or 0.
  static int Caught();
  // The signal's name: "SIGTERM".
  static const char* NameOf(int signal_number);
  // Ends the process by the signal that came, as it would have ended without being caught.
  [[noreturn]] static void Die(int signal_number);
};

// Sleeps until the time of the wall clock (which may be changed meanwhile) or a stop signal:
// false when a stop came.
bool SleepUntil(std::chrono::system_clock::time_point when);
// The same for a while, on a clock that the wall clock's changes do not move.
bool SleepFor(std::chrono::milliseconds duration);

bool IsTerminal(std::FILE* stream);

}  // namespace twk
