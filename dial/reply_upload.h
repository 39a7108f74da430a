// SPDX-License-Identifier: MIT
#pragma once
// The replies a call takes to the board: those waiting beside the board's database files, as
// its REP packet, built into a file no other program sees, with the changes of the caller's
// conferences and, for a board whose files cannot be fetched, the requests of the marked files
// (formats/board_requests.h); marked sent (taken away; a request marked asked) only once the
// board has taken the file whole. And, for a board of the HTTP packet interface, whose
// address names no packet, the QWK ID of the last packet it handed out, which twkdial keeps in
// a small file of its own (TWKDIAL.QID).

#include <functional>
#include <string>

#include "dial/transfer.h"
#include "platform/dos_files.h"

namespace twk {

struct RepliesSent {
  enum class Kind {
    kNone,     // none waited
    kSent,     // the board took them
    kWaiting,  // the board holds replies of an earlier call: they go next time
    kFailed,   // not sent, or not marked sent: they wait
    kStopped,  // a stop signal ended the upload
  };
  Kind kind = Kind::kNone;
  std::string text;  // for the board's line
};

// Sends what waits under the system key `key` as the REP of `bbs_id`, by `upload`, which gets
// the packet open for reading; the marked files as requests where `request_files`.
RepliesSent SendReplies(Dos& dos, const std::string& key, const std::string& bbs_id,
                        bool request_files,
                        const std::function<TransferResult(const InputFile&)>& upload);

// The QWK ID of the last packet fetched from the address, or nothing ("").
std::string RememberedId(Dos& dos, const std::string& address);
// Remembers the QWK ID of the packet fetched from the address; a RuntimeError when
// TWKDIAL.QID cannot be written (a link in its place, a full disk).
void RememberId(Dos& dos, const std::string& address, const std::string& id);

}  // namespace twk
