// SPDX-License-Identifier: MIT
#pragma once
// The conversations of a packet board: which stored message each one answers, and every message
// in thread order. A message's parent is the stored message whose Message-ID its In-Reply-To
// names, else the one whose FTN MSGID its FTN REPLY names, else the message of the same
// conference whose board number is the number it answers. Links are made over every message the
// board ever sent, so a parent that comes in a later packet than its reply is linked when it
// comes.
//
// Thread order: each thread's first message, then its replies under it, depth first, the
// replies to one message in the order they were written (their date, then the order they came
// in); the threads in the order of their newest message, so that the thread with the newest
// message stands last, as the plain list runs.
//
// KEY.THR keeps them, written whole by safe replacement in the import's commit and made again
// from the message details (KEY.005, KEY.006) and the message index where it is missing or does
// not match them. Numbers are 4-byte little-endian. Record 0 (16 bytes): "TWKTHRD1", the number
// of messages N, 0. Then N records of 16 bytes, record k:
//
//   offset  width  field
//        0      4  the record of message k's parent, 0 for none
//        4      4  the place of message k in thread order, 1 to N
//        8      4  the message at place k of the thread order
//       12      4  its depth: 0 for a thread's first message, 1 for a reply to it, ...

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/system_records.h"
#include "platform/dos_files.h"

namespace twk {

// KEY.THR.
std::string ThreadIndexName(std::string_view key);

// What the links of one message are made from. An ID is kept as a hash of its text (0: none).
struct LinkFacts {
  std::uint64_t message_id = 0;
  std::uint64_t in_reply_to = 0;
  std::uint64_t ftn_msgid = 0;
  std::uint64_t ftn_reply = 0;
  int conference = -1;  // -1 for a message without details: it links by its IDs alone
  std::int64_t number = -1;
  std::int64_t answers = 0;
  std::uint32_t written = 0;  // its date as yyyymmdd
};

// The hash an ID is kept by: of the text without blanks and angle brackets at its ends; 0 for
// one that is empty then.
std::uint64_t IdHash(std::string_view id);
// A message record's date (mm-dd-yy) as yyyymmdd, its years 1980 to 2079; 0 for no date.
std::uint32_t WrittenDay(std::string_view date);

struct Threads {
  std::vector<std::uint32_t> parent;  // element k - 1: the parent of record k, 0 for none
  std::vector<std::uint32_t> place;   // element k - 1: the place of record k in thread order
  std::vector<std::uint32_t> order;   // element p - 1: the record at place p
  std::vector<std::uint32_t> depth;   // element p - 1: its depth
};

// The links and the thread order of records 1 to facts.size(). A chain of links that comes back
// to itself (a damaged packet) is cut at its first record.
Threads BuildThreads(std::span<const LinkFacts> facts);
// The facts of records 1 to `count` of the board: its details and its message index.
std::vector<LinkFacts> ReadLinkFacts(Dos& dos, std::string_view key, std::int64_t count);
// KEY.THR's bytes.
std::string EncodeThreadIndex(const Threads& threads);
// KEY.THR's bytes for records 1 to `count` of the board, made from its details and its message
// index.
std::string MakeThreadIndex(Dos& dos, std::string_view key, std::int64_t count);

inline constexpr std::size_t kThreadEntryLength = 16;

// One message in thread order.
struct ThreadPlace {
  std::int64_t record = 0;
  int depth = 0;
};

// A board's KEY.THR open for reading, for `count` messages.
class ThreadIndex {
 public:
  // The board's index as the file holds it, where it is there for `count` messages; else made
  // from the details and the message index and written (a file that cannot be written is no
  // error: the index is kept in memory).
  ThreadIndex(Dos& dos, std::string_view key, std::int64_t count);

  std::int64_t count() const { return count_; }
  // The parent of the record, 0 for none.
  std::int64_t Parent(std::int64_t record) const;
  // The record's place in thread order, 1 to count.
  std::int64_t PlaceOf(std::int64_t record) const;
  // The message at place p of the thread order.
  ThreadPlace At(std::int64_t place) const;
  // Every place from the first, in runs: `use` gets each message as At gives it.
  template <typename Use>
  void ForEachPlace(Use&& use) const {
    auto each = [&](std::string_view entries) {
      for (std::size_t at = 0; at + kThreadEntryLength <= entries.size();
           at += kThreadEntryLength) {
        use(Place(entries.substr(at, kThreadEntryLength)));
      }
    };
    if (!held_.empty()) {
      each(std::string_view(held_).substr(kThreadEntryLength));
    } else if (file_) {
      ReadRuns(*file_, 2, count_ + 1, [&](std::int64_t, std::string_view run) { each(run); });
    }
  }

 private:
  // Field `at` of entry n; 0 outside the index.
  std::uint32_t Field(std::int64_t n, std::size_t at) const;
  // A record or a place as an entry gives it: 0 for one beyond the index.
  std::int64_t Counted(std::int64_t n) const;
  // The message an entry's bytes name at its place.
  ThreadPlace Place(std::string_view entry) const;

  std::int64_t count_ = 0;
  std::optional<RecordFile> file_;
  std::string held_;  // the index made in memory, where it was not written
  // The last run of entries read from the file, from entry run_first_.
  mutable std::string run_;
  mutable std::int64_t run_first_ = 0;
};

}  // namespace twk
