// SPDX-License-Identifier: MIT
#pragma once
// The replies a call takes to the board: those waiting for it (tied to its entry, by its
// address, under its QWK ID), as its REP packet of at most kReplyPacketLimit bytes, built into a
// file no other program sees, with the changes of the caller's conferences and, for a board
// whose files cannot be fetched, the requests of the marked files (formats/board_requests.h);
// marked sent (taken away; a request marked asked) only once the board has taken the file
// whole. The replies past the limit wait for the next call.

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
    kStopped,  // a stop signal came before the upload began
  };
  Kind kind = Kind::kNone;
  std::string text;  // for the board's line
};

// The board a call takes replies to.
struct ReplyBoard {
  std::string address;  // the entry's, as twkdial's record of QWK IDs keeps it
  std::string qwk_id;
};

// Sends what waits for the board by `upload`, which gets the packet open for reading; the
// marked files as requests where `request_files`.
RepliesSent SendReplies(Dos& dos, const ReplyBoard& board, bool request_files,
                        const std::function<TransferResult(const InputFile&)>& upload);

}  // namespace twk
