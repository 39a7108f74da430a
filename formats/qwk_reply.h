// SPDX-License-Identifier: MIT
#pragma once
// Replies to a board: written in the Viewer, kept beside the board's database files until the
// dialer sends them as the board's REP packet, <QWKID>.REP: a ZIP whose <QWKID>.MSG holds them
// in the block layout of MESSAGES.DAT (block 0 the BBS ID, the conference in the number field
// as boards read it), with a HEADERS.DAT beside it for the values longer than their fields and
// the Message-ID by which a board knows a reply it has had already.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/board_info.h"
#include "formats/message_text.h"
#include "platform/input_file.h"

namespace twk {

// One reply, or a new message, as the user typed it: its values and lines in UTF-8.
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
  // The dialing-directory entry it goes to, by its address (twkdial's URL of the board); empty
  // while twkdial has not named the board that hands out its QWK ID.
  std::string board = {};
  bool is_private = false;       // status '*': for the person in To only
  std::string in_reply_to = {};  // the Message-ID of the message answered, where it had one

  bool operator==(const Reply&) const = default;
};

// What the board reads of a REP, as its packets show it.
struct ReplyTarget {
  bool qwke = false;          // the caller has QWKE: the board takes To:/Subject: kludge lines
  bool reads_headers = true;  // the board reads HEADERS.DAT (whole values, the characters' set)
};

// What the board of the file read: its caller has QWKE where its packet held TOREADER.EXT; it
// reads HEADERS.DAT where its DOOR.ID names Synchronet (CONTROLNAME SBBS), the one board program
// known to; without a file, both are taken to be so, which writes no kludge lines and keeps the
// text whole.
ReplyTarget ReplyTargetOf(const std::optional<BoardInfo>& info);

// The most a board is known to take as one REP (qwk.ssjs refuses a larger body): 4 MiB.
inline constexpr std::size_t kReplyPacketLimit = std::size_t{4} << 20;

// An id no other reply has: the time of day to the microsecond and a random part, in hex.
std::string NewReplyId();
// The Message-ID of the reply to the board: <ID.QWKID@tarnwick>.
std::string MessageIdOf(const Reply& reply, std::string_view bbs_id);

// The members of the REP: <QWKID>.MSG and HEADERS.DAT. Each reply's text goes in code page 437
// (HEADERS.DAT says "X-FTN-CHRS: CP437 2", so that the board guesses nothing) where the code
// page holds every character as text; else in UTF-8 ("Utf8: true", its lines ended by LF, as
// the board reads them then) to a board that reads HEADERS.DAT, or with the characters the
// code page lacks in ASCII (NeedsAsciiStandIns). The whole To and Subject go in HEADERS.DAT
// (up to 1,023 bytes) and, for a QWKE caller, in kludge lines at the top of the text where the
// header block cuts them. A first line the board would take for its own (beginning "@",
// "To:", "From:" or "Subject:", in any case) keeps a blank in front of it.
std::string ReplyMessagesName(std::string_view bbs_id);
std::string ReplyMessages(std::string_view bbs_id, std::span<const Reply> replies,
                          const ReplyTarget& target = {});
std::string ReplyHeaders(std::string_view bbs_id, std::span<const Reply> replies,
                         const ReplyTarget& target = {});
// The REP itself, written into a file no other program sees, open for reading; with
// `to_door`, a TODOOR.EXT of those bytes beside the messages.
InputFile WriteReplyPacket(const std::string& directory, std::string_view bbs_id,
                           std::span<const Reply> replies, const ReplyTarget& target = {},
                           std::string_view to_door = {});
// How many of the replies, from the first, go in one REP of at most kReplyPacketLimit bytes;
// 0 when the first does not fit alone.
std::size_t RepliesThatFit(std::string_view bbs_id, std::span<const Reply> replies,
                           const ReplyTarget& target = {});
// True when the reply holds characters that go to the board as ASCII stand-ins.
bool NeedsAsciiStandIns(const Reply& reply, const ReplyTarget& target);

// What a REP holds, as the packet reader reads it back: the BBS ID of block 0 and the replies,
// in UTF-8 from the code page 437 the reader gives. Text lines longer than the reader's 80
// characters come back wrapped.
struct ReplyPacket {
  std::string bbs_id;
  std::vector<Reply> replies;
};
// A REP that is no archive or has no <QWKID>.MSG is a PacketError.
ReplyPacket ReadReplyPacket(InputFile input, const std::string& directory);

}  // namespace twk
