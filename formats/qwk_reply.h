// SPDX-License-Identifier: MIT
#pragma once
// Replies to a board: written in the Viewer, kept beside the board's database files until the
// dialer sends them as the board's REP packet, <QWKID>.REP: a ZIP whose <QWKID>.MSG holds them
// in the block layout of MESSAGES.DAT (block 0 the BBS ID, the conference in the number field
// as boards read it), with a HEADERS.DAT beside it for the values longer than their fields and
// the Message-ID by which a board knows a reply it has had already.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_file.h"

namespace twk {

// One reply, or a new message, in code page 437.
struct Reply {
  std::string id;  // the reply's own: the waiting replies and its Message-ID know it by this
  int conference = 0;
  std::string to;
  std::string from;  // the board's name for the caller
  std::string subject;
  std::string replied_to;          // the number of the message answered; empty for a new message
  std::string date;                // mm-dd-yy, when it was written
  std::string time;                // hh:mm
  std::vector<std::string> lines;  // the text, no line ends

  bool operator==(const Reply&) const = default;
};

// An id no other reply has: the time of day to the microsecond and a random part, in hex.
std::string NewReplyId();
// The Message-ID of the reply to the board: <ID.QWKID@tarnwick>.
std::string MessageIdOf(const Reply& reply, std::string_view bbs_id);

// The members of the REP: <QWKID>.MSG and HEADERS.DAT.
std::string ReplyMessagesName(std::string_view bbs_id);
std::string ReplyMessages(std::string_view bbs_id, std::span<const Reply> replies);
std::string ReplyHeaders(std::string_view bbs_id, std::span<const Reply> replies);
// The REP itself, written into a file no other program sees, open for reading; with
// `to_door`, a TODOOR.EXT of those bytes beside the messages.
InputFile WriteReplyPacket(const std::string& directory, std::string_view bbs_id,
                           std::span<const Reply> replies, std::string_view to_door = {});

// What a REP holds, as the packet reader reads it back: the BBS ID of block 0 and the replies.
// Text lines longer than the reader's 80 characters come back wrapped.
struct ReplyPacket {
  std::string bbs_id;
  std::vector<Reply> replies;
};
// A REP that is no archive or has no <QWKID>.MSG is a PacketError.
ReplyPacket ReadReplyPacket(InputFile input, const std::string& directory);

}  // namespace twk
