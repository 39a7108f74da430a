// SPDX-License-Identifier: MIT
#pragma once
// The text of a board's messages as the board sent it, codes and all (ANSI sequences, Ctrl-A
// attribute codes), for the reader to draw in colour: the stored text lines (KEY.004) leave the
// codes out, so that search, the lists, widths, quotes and the duplicate check see the text
// alone. Two files of the board, written by the import beside the message files and in the same
// commit, one entry per message in the order of the message index (entry n is record n of
// KEY.003); only a message that holds a code has text in them. A system of captures, and a
// board imported before, have none: their messages read as holding none.
//
// KEY.ANX, the entries: fixed records of 12 bytes, little-endian: where the message's text
// begins in KEY.ANS (8 bytes), and its length (4 bytes; 0 for a message without codes).
// KEY.ANS, the texts end to end: each message's lines in code page 437, as the packet gave them
// before they were wrapped to the records' width, each ended by CR LF.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ansi_text.h"
#include "formats/entry_heap.h"
#include "platform/dos_files.h"
#include "platform/record_file.h"

namespace twk {

inline constexpr std::size_t kMessageCodesLength = 12;

std::string MessageCodesIndexName(std::string_view key);  // the key and ".ANX"
std::string MessageCodesName(std::string_view key);       // the key and ".ANS"

// A board's texts with codes, open for reading for as long as it lives; absent files read as
// holding none. A file that is there but cannot be read is a RuntimeError.
class MessageCodesFile {
 public:
  MessageCodesFile(Dos& dos, std::string_view key);

  // The lines of message record n with their codes; nothing for a message without codes.
  std::optional<std::vector<std::string>> Read(std::int64_t message_record) const;
  // The same as KEY.ANS holds it: each line ended by CR LF.
  std::optional<std::string> ReadText(std::int64_t message_record) const;

 private:
  std::optional<RecordFile> index_;
  std::optional<RecordFile> texts_;  // records of one byte
};

// The entries of the messages appended beyond `count` records (see EntryHeapWriter), with
// entries of no text up to `count` for messages stored before the files were.
class MessageCodesWriter {
 public:
  MessageCodesWriter(RecordFile& index, RecordFile& texts, std::int64_t count);

  // The next message's lines: kept when one of them holds a code, an entry of no text otherwise.
  void Add(std::span<const std::string> lines);
  void AddNone();
  void Flush() { files_.Flush(); }
  // Whether no message of the board, of those before and of those added, has a text kept: the
  // files then serve nothing.
  bool empty() const { return files_.heap_end() == 0; }

 private:
  void Entry(std::int64_t at, std::uint32_t length);

  EntryHeapWriter files_;
};

}  // namespace twk
