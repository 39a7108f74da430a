// SPDX-License-Identifier: MIT
#pragma once
// A data directory and the dialer's runs in it, in-process, for the tests of its calls.

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "dial/dialer.h"
#include "platform/headless/scratch_dir.h"

namespace twk::test {

struct Dialed {
  int status = 0;
  std::string out;
  std::string err;
  double seconds = 0;
};

// A data directory and the dialer's runs in it.
struct World {
  DialOptions Options() const {
    DialOptions options;
    options.now = true;
    // Short enough for a test, long enough for a loaded machine: only the board that never
    // answers meets them.
    options.connect_timeout_s = 2;
    options.idle_timeout_s = 2;
    return options;
  }

  Dialed Dial(const DialOptions& options) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    auto start = std::chrono::steady_clock::now();
    Dialed dialed;
    dialed.status = RunDialer(dos, options, out, err).status;
    dialed.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    dialed.out = Contents(out);
    dialed.err = Contents(err);
    return dialed;
  }
  Dialed Dial() { return Dial(Options()); }

  static std::string Contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      text.append(buffer, got);
    }
    std::fclose(file);
    return text;
  }

  // The names in the directory besides the configuration, hidden ones included.
  std::set<std::string> Left() const {
    std::set<std::string> names;
    for (const std::string& name : dir.Names()) {
      if (name != "twk.dt1" && name != "twk.dt2") {
        names.insert(name);
      }
    }
    return names;
  }

  ScratchDir dir;
  Dos dos{dir.path()};
};

}  // namespace twk::test
