// SPDX-License-Identifier: MIT
#include "platform/unattended.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstring>

namespace twk {

namespace {

// Set by the handler, read by every thread: lock-free, so safe in a signal handler.
std::atomic<int> g_caught{0};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP};
// The handlers the stop signals had before StopSignals.
struct sigaction g_replaced[std::size(kStops)];

void Note(int signal_number) {
  g_caught.store(signal_number);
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
  for (std::size_t i = 0; i < std::size(kStops); ++i) {
    sigaction(kStops[i], &action, &g_replaced[i]);
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStops); ++i) {
    sigaction(kStops[i], &g_replaced[i], nullptr);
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

StopSignalsBlocked::StopSignalsBlocked() {
  static_assert(sizeof old_ >= sizeof(sigset_t));
  sigset_t stops = StopSet();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &stops, &old);
  std::memcpy(old_, &old, sizeof old);
}

StopSignalsBlocked::~StopSignalsBlocked() {
  sigset_t old;
  std::memcpy(&old, old_, sizeof old);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void IgnorePipeAndFileSizeSignals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool ProtectSecrets() {
  struct rlimit none {};
  bool no_core = setrlimit(RLIMIT_CORE, &none) == 0;
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && no_core;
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

bool TerminalTakesUtf8() {
  const char* locale = std::setlocale(LC_CTYPE, "");
  bool utf8 = locale != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, "C");  // the programs read bytes as bytes
  return utf8 || locale == nullptr;
}

}  // namespace twk
