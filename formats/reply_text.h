// SPDX-License-Identifier: MIT
#pragma once
// The file a reply is written in, in the user's editor: a short header that may be changed, an
// empty line, then the text, in UTF-8 (the terminal's), as the reply keeps it:
//
//   To: Ada Quill
//   Subject: Re: The lighthouse
//   Conference: Lighthouse (3)
//
//   On 12-20-26 Ada Quill wrote:
//   > It shines again.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/qwk_reply.h"
#include "formats/system_db.h"

namespace twk {

struct MessageDetails;

// The reply to a stored message of a packet: to its sender, "Re: " and its subject, in its
// conference, replying to its number, its text quoted under a line that says who wrote it. The
// values are the full ones the message's reader lines give where the record cuts them. Nothing
// for a message that names no conference (one of a capture). The id, the sender and the time
// of writing are the caller's to fill in. The message's details, where given, tell its whole
// values.
std::optional<Reply> ReplyTo(const MessageRecord& message, std::span<const std::string> text,
                             const MessageDetails* details = nullptr);
// A new message to All in the conference of the stored message's text; nothing for one that
// names none.
std::optional<Reply> NewMessageBeside(std::span<const std::string> text);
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
// longer than boards read (kReplyValueLimit bytes) are cut.
EditedReply ReadReplyFile(std::string_view file, const Reply& draft);

}  // namespace twk
