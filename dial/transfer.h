// SPDX-License-Identifier: MIT
#pragma once
// The transfers of the dialer, by the transfer library (libcurl, in this one file): a board's
// FTP listing, retrieval and upload, and the HTTP packet interface (GET, then a POST that
// confirms the download; a POST of the replies). Certificates are verified; the password goes to
// the library alone and is masked in every text that comes out of here.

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
    kNothingNew,    // FTP 550 on the retrieval, HTTP 204
    kLoginRefused,  // FTP 530, HTTP 401 and 403: tried again, it would be refused again
    kBusy,          // cannot be reached, timed out, dropped the transfer: worth another try
    kFailed,        // anything else
    kStopped,       // the progress function stopped it
    kPending,       // HTTP 409 on an upload: the board holds replies it has not taken in yet
  };
  Outcome outcome = Outcome::kFailed;
  std::string cause;  // what the user reads: the library's message, the server's reply
};

struct TransferSettings {
  std::string ca_file;  // a certificate authority trusted beside the system's; empty for none
  long connect_timeout_s = 30;
  long idle_timeout_s = 60;  // no reply or no data for so long ends the transfer
  // Gets each line of the exchange, the password masked (--verbose); empty for none.
  std::function<void(std::string_view)> trace;
  // Gets the bytes received (or, of an upload, sent) so far and the total where known (else 0),
  // often and at least once a second; false stops the transfer.
  std::function<bool(std::int64_t, std::int64_t)> progress;
};

// Gets the bytes of a packet as they come; an exception it throws stops the transfer and comes
// out of the call that ran it.
using PacketSink = std::function<void(std::string_view)>;

// The calls to one board, on one connection where the protocol keeps it (FTP logs in once).
class BoardSession {
 public:
  BoardSession(Login login, TransferSettings settings);
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  // FTP: the names of the directory at `url` (ftp://host:port/dir/), as the server lists them.
  // `tls` asks for AUTH TLS and protects the login and the data.
  TransferResult ListNames(const std::string& url, bool tls, std::vector<std::string>& names);
  // FTP: retrieves the file at `url` into the sink. `generated`: a file the board makes as it
  // is read (a 00index), whose SIZE it answers 550: no size is asked, the file is read to its
  // end.
  TransferResult Retrieve(const std::string& url, bool tls, const PacketSink& sink,
                          bool generated = false);
  // HTTP: GET of the packet at `url` into the sink; `file_name` gets the name the board gives it
  // (Content-Disposition), or stays empty.
  TransferResult GetPacket(const std::string& url, const PacketSink& sink, std::string& file_name);
  // HTTP: POST to `url` (with its ?received= query) with an empty body.
  TransferResult Post(const std::string& url);
  // FTP: stores the file at `url` (STOR). Done only when the server took it whole (226, and
  // every byte sent).
  TransferResult Store(const std::string& url, bool tls, const InputFile& file);
  // HTTP: POST of the file as the body to `url`. Done only on 200 with every byte sent; 409 is
  // kPending.
  TransferResult PostFile(const std::string& url, const InputFile& file);

  // The text with the password masked.
  std::string Masked(std::string_view text) const;

 private:
  Login login_;
  TransferSettings settings_;
  void* curl_;  // the library's handle, which keeps the connection between calls
};

// A file name as it stands in a URL's path: every byte but letters, digits and -._~ as %XX.
std::string UrlEscaped(std::string_view name);

}  // namespace twk
