// SPDX-License-Identifier: MIT
#pragma once
// The transfers of the dialer, by the transfer library (libcurl, in this one file): a board's
// FTP listing, retrieval and upload, and the HTTP packet interface (GET, then a POST that
// confirms the download; a POST of the replies). Certificates are verified; the password goes to
// the library alone and is masked in every text that comes out of here.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dial/netrc.h"
#include "platform/input_file.h"

namespace twk {

struct TransferResult {
  enum class Outcome {
    kDone,
    kNothingNew,    // FTP 550 on the retrieval, HTTP 204 to the GET
    kLoginRefused,  // FTP 530, HTTP 401 and 403: tried again, it would be refused again
    kBusy,          // cannot be reached, too slow, dropped the transfer, HTTP 503: another try
    kNoAnswer,      // connected, but the board said nothing within the limit: no second try
    kFailed,        // anything else
    kStopped,       // the progress function stopped it
    kPending,       // HTTP 409 on an upload: the board holds replies it has not taken in yet
  };
  Outcome outcome = Outcome::kFailed;
  std::string cause;       // what the user reads: in words, with the server's reply
  long retry_after_s = 0;  // HTTP 503: the wait the board asked for (Retry-After), or 0
};

using TransferClock = std::chrono::steady_clock;

struct TransferSettings {
  std::string ca_file;  // a certificate authority trusted beside the system's; empty for none
  long connect_timeout_s = 30;  // to connect and, for FTP, to be greeted and logged in
  // No answer to a command for so long ends the transfer; and one that brings fewer than
  // `slowest_bytes_per_s` over so long is given up as too slow.
  long idle_timeout_s = 60;
  std::int64_t slowest_bytes_per_s = 512;
  // An FTP retrieval: the time the board may take to build the packet before its first byte.
  long build_timeout_s = 600;
  // The end of the whole call of the board (all its transfers and tries): `call_deadline`, or
  // later for a packet so large that it takes longer at the slowest speed.
  TransferClock::time_point call_start{};
  TransferClock::time_point call_deadline = TransferClock::time_point::max();
  // Gets each line of the exchange, the password masked (--verbose); empty for none.
  std::function<void(std::string_view)> trace;
  // Gets the bytes received (or, of an upload, sent) so far and the total where known (else 0),
  // often and at least once a second; false stops the transfer.
  std::function<bool(std::int64_t, std::int64_t)> progress;
};

// The transfer library, set up once for the process (in main, before any other thread).
class TransferLibrary {
 public:
  TransferLibrary();
  ~TransferLibrary();
  TransferLibrary(const TransferLibrary&) = delete;
  TransferLibrary& operator=(const TransferLibrary&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

// The largest packet a board may send: 2 GiB.
inline constexpr std::int64_t kLargestPacket = std::int64_t{2} << 30;

// Gets the bytes of a packet as they come; an exception it throws stops the transfer and comes
// out of the call that ran it.
using PacketSink = std::function<void(std::string_view)>;

// The calls to one board, on one connection where the protocol keeps it (FTP logs in once).
// Proxies named by the usual variables (ftp_proxy, http_proxy, https_proxy, all_proxy, no_proxy)
// serve the boards of TLS alone, through a tunnel (CONNECT) with TLS from end to end; a board
// without TLS is called without a proxy, which would see its login in the clear.
class BoardSession {
 public:
  BoardSession(Login login, TransferSettings settings);
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  // FTP: the names of the directory at `url` (ftp://host:port/dir/), as the server lists them.
  // `tls` asks for AUTH TLS and protects the login and the data.
  TransferResult ListNames(const std::string& url, bool tls, std::vector<std::string>& names);
  // FTP: retrieves the file at `url` into the sink, waiting up to the build time for the board
  // to build a packet before its first byte. `generated`: a file the board makes as it is read
  // (a 00index), whose SIZE it answers 550: no size is asked, the file is read to its end.
  TransferResult Retrieve(const std::string& url, bool tls, const PacketSink& sink,
                          bool generated = false);
  // HTTP: GET of the packet at `url` into the sink; `file_name` gets the name the board gives it
  // (Content-Disposition), or stays empty. 204 is kNothingNew; 503 is kBusy, with the wait the
  // board asks for.
  TransferResult GetPacket(const std::string& url, const PacketSink& sink, std::string& file_name);
  // HTTP: POST to `url` (with its ?received= query) with an empty body: the confirmation that
  // the packet arrived, done on 204 (the board's "packet removed") or 200.
  TransferResult Post(const std::string& url);
  // FTP: stores the file at `url` (STOR). Done only when the server took it whole (226, and
  // every byte sent).
  TransferResult Store(const std::string& url, bool tls, const InputFile& file);
  // HTTP: POST of the file as the body to `url`. Done only on 200 with every byte sent; 409 is
  // kPending.
  TransferResult PostFile(const std::string& url, const InputFile& file);

  // The text with the password masked, in every form a trace may hold it (as it is, and as a
  // URL escapes it).
  std::string Masked(std::string_view text) const;

 private:
  Login login_;
  TransferSettings settings_;
  void* curl_;   // the library's handle of a transfer
  void* multi_;  // runs the transfers, and keeps the connection between calls
};

// "1,724 bytes in 0.3 s": what a transfer brought and how long it took.
std::string BytesIn(std::int64_t bytes, std::chrono::steady_clock::duration took);

// A file name as it stands in a URL's path: every byte but letters, digits and -._~ as %XX.
std::string UrlEscaped(std::string_view name);

}  // namespace twk
