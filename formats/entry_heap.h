// SPDX-License-Identifier: MIT
#pragma once
// Two files of a board that hold one entry per message in the order of the message index: the
// entries, fixed records each naming where its message's bytes begin in the heap and how many
// there are, and the heap, those bytes end to end in records of one byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/record_file.h"

namespace twk {

// Appends entries beyond `count` records, and their bytes, through a buffer; records beyond
// `count` are no data (left by an import that stopped) and are written over. Nothing reaches the
// files before Flush.
class EntryHeapWriter {
 public:
  // `heap_end_after` gives where the bytes after an entry's end, from the entry.
  EntryHeapWriter(RecordFile& entries, RecordFile& heap, std::int64_t count,
                  std::int64_t (*heap_end_after)(std::string_view entry));

  // Where the next bytes go in the heap, counted from 0.
  std::int64_t heap_end() const { return heap_end_; }
  // The record number the next entry gets.
  std::int64_t next_entry() const { return next_entry_; }
  // Bytes of the next entry, before the entry itself.
  void AddBytes(std::string_view bytes);
  void AddEntry(std::string_view entry);
  void Flush();

 private:
  RecordFile& entries_;
  RecordFile& heap_;
  std::int64_t next_entry_ = 1;
  std::int64_t heap_end_ = 0;
  std::int64_t first_pending_ = 1;
  std::string pending_entries_;
  std::int64_t pending_bytes_at_ = 0;
  std::string pending_bytes_;
};

}  // namespace twk
