// SPDX-License-Identifier: MIT
#include "platform/unattended.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace twk {

namespace {

volatile sig_atomic_t g_caught = 0;
constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP};

void Note(int signal_number) {
  g_caught = signal_number;
}

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int stop : kStops) {
    sigaddset(&set, stop);
  }
  return set;
}

// Waits for at most `left` with the stop signals let in only during the wait, so that one that
// comes just before it still ends it.
template <typename Left>
bool SleepWhile(Left left) {
  sigset_t stops = StopSet();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &stops, &old);
  while (g_caught == 0) {
    std::chrono::nanoseconds wait = left();
    if (wait <= std::chrono::nanoseconds::zero()) {
      break;
    }
    // A minute at most, so that a wall clock set forward or a machine that slept is noticed.
    wait = std::min<std::chrono::nanoseconds>(wait, std::chrono::minutes(1));
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(wait.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(wait.count() % 1000000000);
    ppoll(nullptr, 0, &ts, &old);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return g_caught == 0;
}

}  // namespace

StopSignals::StopSignals() {
  g_caught = 0;
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int stop : kStops) {
    sigaction(stop, &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  for (int stop : kStops) {
    signal(stop, SIG_DFL);
  }
}

int StopSignals::Caught() {
  return g_caught;
}

const char* StopSignals::NameOf(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

void StopSignals::Die(int signal_number) {
  std::fflush(nullptr);
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

bool SleepUntil(std::chrono::system_clock::time_point when) {
  return SleepWhile([when] { return when - std::chrono::system_clock::now(); });
}

bool SleepFor(std::chrono::milliseconds duration) {
  auto end = std::chrono::steady_clock::now() + duration;
  return SleepWhile([end] { return end - std::chrono::steady_clock::now(); });
}

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

}  // namespace twk
