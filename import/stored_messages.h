// SPDX-License-Identifier: MIT
#pragma once
// Every message of a board once: a message is known by its conference, number, date and sender,
// so one that comes again (the same packet twice, packets that overlap) is not stored again.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/message_source.h"
#include "platform/record_file.h"

namespace twk {

// The messages an import has taken so far, by a 128-bit digest of what knows each (16 bytes a
// message in an open table, where a set of the strings took some 150): two messages that differ
// are not to be expected to share a digest among fewer than about 2^60 of them.
class TakenMessages {
 public:
  // True when the key was not taken before; it is taken now.
  bool Take(std::string_view key);

 private:
  using Digest = std::pair<std::uint64_t, std::uint64_t>;  // {0, 0}: a free slot
  void Grow();

  std::vector<Digest> slots_;
  std::size_t used_ = 0;
};

// The messages a board holds, and those an import has taken so far. The message index is read
// once, when it is made; a stored message's text is read only where its number, date and sender
// are those of a message that comes, to see its conference.
class StoredMessages {
 public:
  // Records 1 to `count` of the board's message index and their text file.
  StoredMessages(const RecordFile& index, const RecordFile& text, std::int64_t count);

  // True when the message is stored already or came before in this import; one that is not is
  // taken, so that it counts as come from then on.
  bool Seen(const MessageHeader& header);

 private:
  bool StoredAt(std::uint32_t record, const std::array<char, 34>& identity, int conference) const;

  const RecordFile& index_;
  const RecordFile& text_;
  // Of each stored message, the hash of its number, date and sender as stored, and its record,
  // in order of the hashes: sorted in 256 parts by their first byte, each part small enough to
  // sort in the processor's cache, since a board's index can hold millions of messages.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> stored_;
  std::array<std::uint32_t, 257> parts_{};  // where each part begins in stored_
  TakenMessages taken_;                     // identities and conferences of this import's
};

// The messages of a source that are not stored yet: the others are passed over, text and all.
template <MessageSource Source>
class UnseenMessages {
 public:
  UnseenMessages(Source& source, StoredMessages& stored) : source_(source), stored_(stored) {}

  bool NextMessage(MessageHeader& header) {
    while (source_.NextMessage(header)) {
      if (!stored_.Seen(header)) {
        return true;
      }
      while (source_.NextText()) {
      }
    }
    return false;
  }
  std::optional<std::string_view> NextText() { return source_.NextText(); }

 private:
  Source& source_;
  StoredMessages& stored_;
};

}  // namespace twk
