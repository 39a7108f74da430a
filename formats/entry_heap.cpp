// SPDX-License-Identifier: MIT
#include "formats/entry_heap.h"

#include <algorithm>
#include <optional>

namespace twk {

namespace {

// Collects new entries and their heap bytes in memory and writes each buffer as one run. The
// constructor resumes behind the last valid entry, AddBytes and AddEntry advance the end positions
// at once, and Flush brings the files up to them. A caller must end with Flush, or the last buffer
// is lost.
constexpr std::size_t kFlushBytes = 1 << 20;

}  // namespace

EntryHeapWriter::EntryHeapWriter(RecordFile& entries, RecordFile& heap, std::int64_t count,
                                 std::int64_t (*heap_end_after)(std::string_view entry))
    : entries_(entries), heap_(heap) {
  const std::int64_t valid = std::min(entries.Count(), count);
  if (valid > 0) {
    std::optional<std::string> last = entries.Get(valid);
    heap_end_ = last ? heap_end_after(*last) : 0;
  }
  next_entry_ = first_pending_ = valid + 1;
  pending_bytes_at_ = heap_end_;
}

void EntryHeapWriter::AddBytes(std::string_view bytes) {
  pending_bytes_ += bytes;
  heap_end_ += static_cast<std::int64_t>(bytes.size());
}

void EntryHeapWriter::AddEntry(std::string_view entry) {
  pending_entries_ += entry;
  ++next_entry_;
  if (pending_entries_.size() + pending_bytes_.size() >= kFlushBytes) {
    Flush();
  }
}

void EntryHeapWriter::Flush() {
  if (!pending_entries_.empty()) {
    entries_.PutRun(first_pending_, pending_entries_);
  }
  if (!pending_bytes_.empty()) {
    // heap_end_ counts from 0 but records from 1, so the byte at offset 0 is record 1.
    heap_.PutRun(pending_bytes_at_ + 1, pending_bytes_);
  }
  first_pending_ = next_entry_;
  pending_bytes_at_ = heap_end_;
  pending_entries_.clear();
  pending_bytes_.clear();
}

}  // namespace twk
