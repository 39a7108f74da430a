// SPDX-License-Identifier: MIT
#pragma once
// What each message of a packet board is beyond what its record files hold: the status byte,
// the board's own message and conference numbers, the number it answers, its IDs and the whole
// To, From and Subject. Two files of the board, written by the import beside the message files
// and in the same commit, one entry per message in the order of the message index (entry n is
// record n of KEY.003); a system of captures has neither.
//
// KEY.005, the entries: fixed records of 32 bytes, record n at byte (n - 1) * 32, so that any one
// is read with one read however many there are. Numbers are little-endian:
//
//   offset  width  field
//        0      1  status byte of the message's header block (' ', '-', '*', '+', ...); 0 for a
//                  message that has no entry (stored before the board had the file)
//        1      1  0
//        2      2  conference number, unsigned
//        4      8  the board's message number, signed; -1 where the header held no number
//       12      8  the number the message answers (header bytes 108-115), 0 for none
//       20      8  where the entry's values begin in KEY.006 (for a message without an entry,
//                  the end of the values before it)
//       28      4  their length in bytes
//
// KEY.006, the values: for each entry, end to end, its seven values, each as a 2-byte length
// and its bytes (code page 437, as the packet gave them): Message-ID, In-Reply-To,
// X-FTN-MSGID, X-FTN-REPLY, To, From, Subject. 200,000 messages take some 6 MB of entries and
// about 25 MB of values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/entry_heap.h"
#include "platform/dos_files.h"

namespace twk {

inline constexpr std::size_t kMessageDetailsLength = 32;

// The names of a board's two files: the key and ".005", the key and ".006".
std::string MessageDetailsName(std::string_view key);
std::string MessageDetailsTextName(std::string_view key);

struct MessageDetails {
  char status = ' ';
  std::int64_t number = -1;
  int conference = 0;
  std::int64_t answers = 0;
  std::string message_id, in_reply_to, ftn_msgid, ftn_reply, to, from, subject;

  // Private mail: status '*' (unread) or '+' (read).
  bool Private() const { return status == '*' || status == '+'; }
  bool operator==(const MessageDetails&) const = default;
};

// The bytes of one entry's values, as KEY.006 holds them; each value is cut at 65,535 bytes.
std::string EncodeDetailValues(const MessageDetails& details);
// The fixed record of an entry whose values are `length` bytes at `offset` of KEY.006.
std::string EncodeDetailRecord(const MessageDetails& details, std::int64_t offset,
                               std::uint32_t length);
// The record of a message without an entry, where the values so far end at `offset`.
std::string NoDetailRecord(std::int64_t offset);
// The entry of a record and its values; nothing for a record of a message without an entry, or
// values that do not match the record.
std::optional<MessageDetails> DecodeDetails(std::string_view record, std::string_view values);
// Where the values of KEY.006 end after the record: its offset plus its length.
std::int64_t DetailValuesEnd(std::string_view record);

// A board's entries, open for reading for as long as it lives. Files that are absent (a system
// of captures) read as holding no entry; one that is there but cannot be read is a RuntimeError.
class MessageDetailsFile {
 public:
  MessageDetailsFile(Dos& dos, std::string_view key);

  bool present() const { return records_.has_value(); }
  // The entry of message record n; nothing where there is none.
  std::optional<MessageDetails> Read(std::int64_t message_record) const;
  // Only the status byte of record n: nothing where there is no entry.
  std::optional<char> Status(std::int64_t message_record) const;

 private:
  std::optional<RecordFile> records_;
  std::optional<RecordFile> values_;  // records of one byte
};

// The entries of messages appended beyond `count` records (see EntryHeapWriter); an entry for
// each message that follows, and fillers up to `count` for messages before that had none.
class MessageDetailsWriter {
 public:
  MessageDetailsWriter(RecordFile& records, RecordFile& values, std::int64_t count);

  // The entry of the next message, or of one without an entry.
  void Add(const MessageDetails& details);
  void AddNone();
  void Flush() { files_.Flush(); }

 private:
  EntryHeapWriter files_;  // the entries in KEY.005, their values in KEY.006
};

}  // namespace twk
