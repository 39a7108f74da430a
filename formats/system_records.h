// SPDX-License-Identifier: MIT
#pragma once
// Reading a system's record files as the browsing side does, after the import: the file index
// (.002), the message index (.003) and the message text file (.004), named by the system key.
// Nothing is written or created here. A missing file reads as holding no record; one that is
// there but cannot be read is a RuntimeError with its cause.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/message_details.h"
#include "formats/system_db.h"
#include "platform/dos_files.h"

namespace twk {

// Opens a record file for reading when it exists; nothing when it is absent (it is not
// created). One that is there but cannot be read is a RuntimeError with the cause.
std::optional<RecordFile> OpenExistingRecords(Dos& dos, std::string_view name,
                                              std::size_t record_length);

// Reads records `from` to `to` in runs of about 128 KB (large enough for few reads, small enough
// to stay in the processor's cache) and hands each run to `use` with the number of its first
// record (the bytes of whole records); stops where the file ends, so a file shorter than its
// counter gives the records it holds, and at record kMaxRecordNumber, the last a record file can
// have.
inline constexpr std::size_t kRunBytes = 128 * 1024;
template <typename Use>
void ReadRuns(const RecordFile& file, std::int64_t from, std::int64_t to, Use&& use) {
  const std::size_t length = file.record_length();
  const auto run_records = static_cast<std::int64_t>(std::max<std::size_t>(1, kRunBytes / length));
  to = std::min(to, kMaxRecordNumber);  // so that a record number fits in 32 bits
  std::string run;
  for (std::int64_t first = from; first <= to; first += run_records) {
    file.GetRun(first, std::min(run_records, to - first + 1), run);
    if (!run.empty()) {
      use(first, std::string_view(run));
    }
    if (run.size() < static_cast<std::size_t>(run_records) * length) {
      return;  // the end of the file
    }
  }
}

// As ReadRuns, record by record: each record's number and bytes.
template <typename Use>
void ReadRecords(const RecordFile& file, std::int64_t from, std::int64_t to, Use&& use) {
  const std::size_t length = file.record_length();
  ReadRuns(file, from, to, [&](std::int64_t first, std::string_view run) {
    std::int64_t n = first;
    for (std::size_t at = 0; at < run.size(); at += length) {
      use(n++, run.substr(at, length));
    }
  });
}

// The same for records 1 to `count`.
template <typename Use>
void ReadRecords(const RecordFile& file, std::int64_t count, Use&& use) {
  ReadRecords(file, 1, count, std::forward<Use>(use));
}

// Hands `use` the position k and the bytes of record numbers[k], for each of the numbers (in
// ascending order, repeats allowed) that the file holds whole. Neighbouring records come in one
// read of up to about 128 KB; a gap longer than that is skipped.
template <typename Use>
void ReadRecordsAt(const RecordFile& file, std::span<const std::uint32_t> numbers, Use&& use) {
  const std::size_t length = file.record_length();
  const auto run_records = std::max<std::size_t>(1, kRunBytes / length);
  std::string run;
  for (std::size_t k = 0; k < numbers.size();) {
    const std::uint32_t first = numbers[k];
    std::size_t end = k;
    while (end < numbers.size() && numbers[end] - first < run_records) {
      ++end;
    }
    file.GetRun(first, numbers[end - 1] - first + 1, run);
    for (; k < end; ++k) {
      std::size_t at = (numbers[k] - first) * length;
      if (at + length > run.size()) {
        return;  // the end of the file
      }
      use(k, std::string_view(run).substr(at, length));
    }
  }
}

// An index file of a system (FileRecord or MessageRecord records), open for reading for as long
// as it lives, or holding nothing when the file is absent or closed.
template <typename Record>
class RecordIndex {
 public:
  RecordIndex() = default;
  RecordIndex(std::optional<RecordFile> file, std::size_t record_length)
      : file_(std::move(file)), record_length_(record_length) {}

  // True when the file is there (and not closed).
  bool present() const { return file_.has_value(); }
  // Whole records the file holds; 0 when it holds nothing.
  std::int64_t Count() const { return file_ ? file_->Count() : 0; }
  // Record n, decoded; a blank record where the file does not hold it whole.
  Record Get(std::int64_t n) const {
    return Record::Decode(
        (file_ ? file_->Get(n) : std::nullopt).value_or(std::string(record_length_, ' ')));
  }
  // Records 1 to `count` as stored, as ReadRecords hands them: to select without decoding.
  template <typename Use>
  void ForEachStored(std::int64_t count, Use&& use) const {
    if (file_) {
      ReadRecords(*file_, count, std::forward<Use>(use));
    }
  }
  // The same run by run, as ReadRuns hands them.
  template <typename Use>
  void ForEachRun(std::int64_t count, Use&& use) const {
    if (file_) {
      ReadRuns(*file_, 1, count, std::forward<Use>(use));
    }
  }
  // The records of the numbers as stored, as ReadRecordsAt hands them.
  template <typename Use>
  void ForEachStoredAt(std::span<const std::uint32_t> numbers, Use&& use) const {
    if (file_) {
      ReadRecordsAt(*file_, numbers, std::forward<Use>(use));
    }
  }
  // Closes the file; the index holds nothing from then on.
  void Close() { file_.reset(); }

 private:
  std::optional<RecordFile> file_;
  std::size_t record_length_ = 0;
};

using FileIndex = RecordIndex<FileRecord>;
using MessageIndex = RecordIndex<MessageRecord>;
using MessageTextFile = RecordIndex<TextRecord>;

// The record files of one system, by its key (the system file's name up to its dot).
class SystemRecords {
 public:
  SystemRecords(Dos& dos, std::string key) : dos_(dos), key_(std::move(key)) {}

  // The file index and the message index, opened now.
  FileIndex OpenFileIndex() const;
  MessageIndex OpenMessageIndex() const;
  // The message text file, opened now: to read many messages' text in runs.
  MessageTextFile OpenMessageText() const;
  // What each message of a packet board is (formats/message_details.h), opened now; a system
  // of captures has none.
  MessageDetailsFile OpenMessageDetails() const;
  // The text lines of the message whose chain starts at record `link` of the text file, which
  // is opened for this read: the chain ends at a link of 0, at a record the file does not hold
  // whole, and at a record already read, so a damaged file can neither loop nor read outside
  // the file. No lines when the text file is absent.
  std::vector<std::string> MessageText(std::int64_t link) const;

 private:
  Dos& dos_;
  std::string key_;
};

}  // namespace twk
