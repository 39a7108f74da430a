// SPDX-License-Identifier: MIT
#pragma once
// The file a reply is written in, in the user's editor: a short header that may be changed, an
// empty line, then the text, in UTF-8 (the terminal's), as the reply keeps it:
//
//   To: Ada Quill
//   Subject: Re: The lighthouse
//   Conference: Lighthouse (3)
//   Private: no
//
//   On 12-20-26 Ada Quill wrote:
//   > It shines again.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/board_info.h"
#include "formats/qwk_reply.h"
#include "formats/system_db.h"

namespace twk {

struct MessageDetails;

// The reply to a stored message of a packet: to its sender, "Re: " and its subject (never
// twice), in its conference, replying to its number and, where it had one, its Message-ID,
// private where it was; its text quoted under a line that says who wrote it, each line with
// "> " before it (a line that quotes already keeps its initials after that) and wrapped to 79
// columns. The values are the whole ones the message's details give, else those its reader
// lines give where the record cuts them. Nothing for a message that names no conference (one of
// a capture). The id, the sender and the time of writing are the caller's to fill in.
std::optional<Reply> ReplyTo(const MessageRecord& message, std::span<const std::string> text,
                             const MessageDetails* details = nullptr);
// A new message in the conference of the stored message's text, to All, or to nobody yet in a
// conference of e-mail (the board's `info`); nothing for one that names none.
std::optional<Reply> NewMessageBeside(std::span<const std::string> text,
                                      const std::optional<BoardInfo>& info = std::nullopt);
// A new message in conference `number`.
Reply NewMessageIn(int number, const std::optional<BoardInfo>& info);

// Conference 0 of a board that says it is its e-mail: by its name, or by being Synchronet
// (DOOR.ID's CONTROLNAME SBBS), whose conference 0 is always e-mail.
bool IsEmailConference(const BoardInfo& info, int number);
// Why nothing can be written in the conference of the board, or "": one the board does not
// list, one it marks read-only for the caller, one that takes private messages only (a reply
// to one of them can be).
std::string CannotWriteIn(const std::optional<BoardInfo>& info, int number, bool reply);
// Why the reply waits and does not go to the board as it is, or "": no subject, a conference
// the board does not have or takes nothing in, a private message to nobody or where the board
// takes none (without TOREADER.EXT only in e-mail), e-mail to nobody.
std::string WaitsFor(const Reply& reply, const std::optional<BoardInfo>& info);
// The conference's name as the stored message's first line gives it, or "".
std::string ConferenceNameOf(std::span<const std::string> text);

// The file's text for the reply; `conference_name` as the messages name the conference.
std::string ReplyFileText(const Reply& reply, std::string_view conference_name);

// What the edited file gives. No reply when it holds no text; a conference the header does not
// name as "NAME (N)" or "N" keeps the draft's, and says so.
struct EditedReply {
  std::optional<Reply> reply;
  bool conference_kept = false;
};
// The reply of the edited file: the draft with the header's values and the file's text, as
// typed but for tabs (to the next eighth column) and other control codes (left out). Values
// longer than boards read (kHeadersValueLimit bytes) are cut.
EditedReply ReadReplyFile(std::string_view file, const Reply& draft);

}  // namespace twk
