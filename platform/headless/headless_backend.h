// SPDX-License-Identifier: MIT
#pragma once
// The headless backends: the programs run in-process with no terminal, for the tests, the
// screenshot tool, the benchmarks and the fuzzers. Keys come from a script (or never), the screen
// is video memory.

#include <deque>
#include <stdexcept>
#include <string_view>

#include "platform/keyboard.h"

namespace twk::test {

// Thrown when the program waits for a key and the script has none left: no test can hang.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("script exhausted") {}
};

// Parses a key script: plain characters stand for themselves; named keys in angle brackets:
// <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F10> (extended),
// <Enter> <Esc> <Bksp> <Tab> <lt> (for '<'), <NUL> (a zero byte typed as a character).
std::deque<PcKey> ParseKeys(std::string_view script);

class HeadlessBackend : public Backend {
 public:
  // The script may also resize the terminal: "<Rows 40>" gives the screens 40 rows from there
  // on, as a terminal made taller would.
  explicit HeadlessBackend(std::string_view script = "", int rows = kRows) : rows_(rows) {
    Type(script);
  }

  // Adds keys to the end of the script.
  void Type(std::string_view script);
  std::size_t KeysLeft() const { return keys_.size(); }
  int shows() const { return shows_; }

  void Changed(const Video&) override {}
  void Show(const Video&) override { ++shows_; }
  std::optional<PcKey> ReadKey(int timeout_ms) override;
  int Rows() const override { return rows_; }

 private:
  struct Step {
    PcKey key;
    int rows = 0;  // a resize to these rows instead of a key
  };
  std::deque<Step> keys_;
  int rows_;
  int empty_polls_ = 0;
  int shows_ = 0;
};

// A backend that shows nothing and has no key: for runs that must never wait (the import).
class NullBackend : public Backend {
 public:
  void Changed(const Video&) override {}
  void Show(const Video&) override {}
  std::optional<PcKey> ReadKey(int) override { return std::nullopt; }
};

}  // namespace twk::test
