// SPDX-License-Identifier: MIT
#pragma once
// twkdial: calls every board of the dialing directory once, at the dialing time of the user
// parameters or at once, and leaves each packet it brings in the working directory, complete
// and checked, for the Viewer. One line per board; nothing else is written.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace twk {

struct DialOptions {
  bool now = false;      // call at once, not at the dialing time
  bool verbose = false;  // the exchange with each board on stderr, the password masked
  std::string ca_file;   // --cacert
  std::string netrc_path;
  std::string downloads = "downloads";  // --downloads: where the marked files go
  long connect_timeout_s = 30;          // to connect, be greeted and logged in
  long idle_timeout_s = 60;    // no answer so long, or fewer than 512 bytes a second so long
  long build_timeout_s = 600;  // FTP: the board builds the packet before its first byte
  long call_limit_s = 1800;    // a whole board call, longer only for a packet that needs it
  bool on_terminal = false;    // stdout is a terminal: a progress bar, the time it waits until
  bool utf8_terminal = true;   // the terminal takes UTF-8; else the lines are ASCII
};

struct DialOutcome {
  int status = 0;       // 0 every board called, 1 one failed, 2 the configuration unreadable
  int stop_signal = 0;  // the stop signal that ended the run, or 0
};

// The whole run in the working directory of `dos`: lines on `out`, the trace and the reasons
// for the exit status 2 on `err`.
DialOutcome RunDialer(Dos& dos, const DialOptions& options, std::FILE* out, std::FILE* err);

// The next time of day hh:mm:ss from `now` on: today's, or tomorrow's when it has passed;
// nothing when the text is no such time.
std::optional<std::time_t> NextDialingTime(std::string_view hhmmss, std::time_t now);

}  // namespace twk
