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
  // Catches the stop signals for as long as the object lives; the handlers it replaced are put
  // back when it goes.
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

// The stop signals blocked in this thread for as long as the object lives: a thread started
// meanwhile (a worker) starts with them blocked, so that they reach the thread that waits for
// them and not one that would only note them.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked();
  ~StopSignalsBlocked();
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  unsigned char old_[128];  // the thread's signal mask before, a sigset_t
};

// SIGPIPE and SIGXFSZ ignored: a connection closed by the other end and a file past the size
// limit are errors of the call that met them (EPIPE, EFBIG), not the end of the process.
void IgnorePipeAndFileSizeSignals();
// Makes the process non-dumpable and its core size 0, before it reads a password: no core file
// and no other process of the user (a debugger) can read its memory. False when refused.
bool ProtectSecrets();

// Sleeps until the time of the wall clock (which may be changed meanwhile) or a stop signal:
// false when a stop came.
bool SleepUntil(std::chrono::system_clock::time_point when);
// The same for a while, on a clock that the wall clock's changes do not move.
bool SleepFor(std::chrono::milliseconds duration);

bool IsTerminal(std::FILE* stream);
// True when the user's locale (LC_ALL, LC_CTYPE, LANG) has the terminal take UTF-8.
bool TerminalTakesUtf8();

}  // namespace twk
