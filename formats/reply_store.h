// SPDX-License-Identifier: MIT
#pragma once
// The replies waiting for a board, in one file beside its database files: KEY.OUT, where KEY is
// the board's system key. The Viewer adds, changes and deletes them; the dialer takes away those
// the board has taken. Every change reads the file and writes it whole by safe replacement under
// the file's lock, so that neither program loses the other's change and a crash leaves every
// reply whole, as it was before the change or after it. The file is never written through a
// link.

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/qwk_reply.h"
#include "platform/dos_files.h"

namespace twk {

// KEY.OUT.
std::string ReplyStoreName(std::string_view key);

// The file's bytes: each reply as lines "Reply: ID", "Conference: N", "To: ", "From: ",
// "Subject: ", "Replied-To: ", "Written: mm-dd-yy hh:mm", "Lines: N", then its N text lines;
// lines end with CR LF, values hold any other byte.
std::string EncodeReplies(std::span<const Reply> replies);
// The replies of the bytes; nothing when they are not such a file whole.
std::optional<std::vector<Reply>> DecodeReplies(std::string_view bytes);

// A KEY.OUT that does not read as replies: it is left as it is, never rewritten.
class DamagedReplies : public std::runtime_error {
 public:
  explicit DamagedReplies(std::string file)
      : std::runtime_error(file + " is damaged"), file_(std::move(file)) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// The replies waiting for the board of `key`, oldest first; none when there is no file. A
// DamagedReplies when the file does not read as replies, a RuntimeError when it cannot be read.
std::vector<Reply> WaitingReplies(Dos& dos, std::string_view key);
// Adds the reply, or puts it in the place of the waiting one whose id is `replaces`. A changed
// reply has an id of its own: the one it replaces may have gone to the board meanwhile, under
// its Message-ID.
void KeepReply(Dos& dos, std::string_view key, const Reply& reply, std::string_view replaces = {});
// Deletes the waiting reply of the id, if there is one.
void DeleteReply(Dos& dos, std::string_view key, std::string_view id);
// Takes away the replies that are still as they were sent: one changed or added meanwhile
// waits. Answers how many went.
std::size_t RemoveSentReplies(Dos& dos, std::string_view key, std::span<const Reply> sent);

}  // namespace twk
