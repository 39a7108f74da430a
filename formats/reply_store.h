// SPDX-License-Identifier: MIT
#pragma once
// What waits for a board, in one file beside its database files: KEY.OUT, where KEY is the
// board's system key. It holds the replies and the changes of the caller's conferences (add,
// drop, add with the last messages again). The Viewer adds, changes and deletes them; the
// dialer takes away those the board has taken. Every change reads the file and writes it whole
// by safe replacement under the file's lock (formats/labelled_lines.h), so that neither program
// loses the other's change and a crash leaves every entry whole, as it was before the change or
// after it. The file is never read or written through a link.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/qwk_reply.h"
#include "platform/dos_files.h"

namespace twk {

// The key the replies for a board wait under, whoever works it out (the Viewer from the board's
// system file, twkdial from the packet the board offers or handed out): the board's QWK ID made
// a valid key, in upper case; the system's own key where its files name no QWK ID (an earlier
// version's).
std::string RepliesKey(std::string_view qwk_id, std::string_view system_key = {});
// KEY.OUT.
std::string ReplyStoreName(std::string_view key);

// TWKDIAL.QID, twkdial's record of the QWK ID each board of the dialing directory handed out
// last, by its address: lines "ID ADDRESS", the board that handed out a packet last at the end.
// The Viewer ties a reply to the board that handed out the QWK ID of its messages; twkdial
// sends a reply only to the board it is tied to. Never read or written through a link.
struct BoardId {
  std::string address;
  std::string qwk_id;
  bool operator==(const BoardId&) const = default;
};
inline constexpr std::string_view kBoardIdsName = "TWKDIAL.QID";
// The boards of the record; none when it cannot be read.
std::vector<BoardId> BoardIds(Dos& dos);
// The QWK ID of the address, or "".
std::string BoardIdOf(Dos& dos, std::string_view address);
// The address that handed out the QWK ID last (compared without regard to case), or "".
std::string BoardOfId(Dos& dos, std::string_view qwk_id);
// Records that the address handed out a packet of the QWK ID now; a RuntimeError when the
// record cannot be written (a link in its place, a full disk).
void RememberBoardId(Dos& dos, const std::string& address, const std::string& qwk_id);
// True when a reply is for the board at the address that hands out the QWK ID: one tied to it,
// or one tied to none while no other board of the record hands out that ID.
bool RepliesGoTo(const Reply& reply, std::span<const BoardId> ids, std::string_view address,
                 std::string_view qwk_id);

// A change of the caller's conferences, as the board is to be told it.
struct ConferenceChange {
  enum class Kind {
    kAdd,      // into the scan
    kDrop,     // out of the scan
    kAddLast,  // into the scan with its last `count` messages again
  };
  std::string id;  // the change's own, as a reply's
  int conference = 0;
  Kind kind = Kind::kAdd;
  int count = 0;  // kAddLast: 1 to kMostAgain

  bool operator==(const ConferenceChange&) const = default;
};
inline constexpr int kMostAgain = 9999;
// "ADD", "DROP" or "ADD -N": the subject of the control message that asks for the change.
std::string ChangeAction(const ConferenceChange& change);

// Everything that waits for a board.
struct WaitingEntries {
  std::vector<Reply> replies;
  std::vector<ConferenceChange> changes;
  bool operator==(const WaitingEntries&) const = default;
};

// The file's bytes: each reply as lines "Reply: ID", "Conference: N", "To: ", "From: ",
// "Subject: ", "Replied-To: ", "Written: mm-dd-yy hh:mm", "Board: ADDRESS", "Private: yes|no",
// "In-Reply-To: ", "Lines: N", then its N text lines; then each change as "Change: ID",
// "Conference: N", "Action: " and its ChangeAction. Lines end with CR LF, values are UTF-8 and
// hold any other byte. A file of an earlier version, without the Board, Private and
// In-Reply-To lines and in code page 437, reads as the same replies in UTF-8.
std::string EncodeWaiting(const WaitingEntries& waiting);
// What the bytes hold; nothing when they are not such a file whole.
std::optional<WaitingEntries> DecodeWaiting(std::string_view bytes);
// The same for a file of replies alone.
std::string EncodeReplies(std::span<const Reply> replies);
std::optional<std::vector<Reply>> DecodeReplies(std::string_view bytes);

// A KEY.OUT that does not read as what waits: it is left as it is, never rewritten.
class DamagedReplies : public RuntimeError {
 public:
  explicit DamagedReplies(std::string file)
      : RuntimeError(ErrorCause::kDamagedFile, std::move(file)) {}
};

// The replies waiting for the board of `key`, oldest first; none when there is no file. A
// DamagedReplies when the file does not read as replies, a RuntimeError when it cannot be read
// or is a link, which is never read.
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

// The changes of the caller's conferences waiting for the board, at most one per conference;
// as WaitingReplies.
std::vector<ConferenceChange> WaitingChanges(Dos& dos, std::string_view key);
// Both at once, from one read of the file.
WaitingEntries WaitingForBoard(Dos& dos, std::string_view key);
// Keeps the change in the place of any change of its conference that waits.
void KeepChange(Dos& dos, std::string_view key, const ConferenceChange& change);
// Takes away the change of the conference that waits; false when none waited.
bool UndoChange(Dos& dos, std::string_view key, int conference);
// Takes away the changes still as they were sent; answers how many went.
std::size_t RemoveSentChanges(Dos& dos, std::string_view key,
                              std::span<const ConferenceChange> sent);

}  // namespace twk
