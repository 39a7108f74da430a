// SPDX-License-Identifier: MIT
#pragma once
// Random-access files of fixed-length records, as the programs' runtime numbers them.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace twk {

// The runtime numbers records with long integers: a record beyond is "Bad record number", the
// cause, where the file system would only answer that the file cannot grow so far.
inline constexpr std::int64_t kMaxRecordNumber = 2147483647;

// A random-access file of fixed-length records numbered from 1.
class RecordFile {
 public:
  // `poll` (may be null) is called on every record access, so the screen can follow slow work.
  // The file takes the descriptor over and closes it.
  RecordFile(int fd, std::size_t record_length, std::string name,
             const std::function<void()>* poll = nullptr, const CommitHook* hook = nullptr,
             const ReadHook* read_hook = nullptr);

  std::size_t record_length() const { return record_length_; }
  // Whole records the file holds.
  std::int64_t Count() const;
  // Record n, or nothing when the file does not hold it whole.
  std::optional<std::string> Get(std::int64_t n) const;
  // Records first to first + count - 1 in one read, as far as the file holds them whole: the
  // bytes of the whole records read (a multiple of the record length, empty past the end).
  std::string GetRun(std::int64_t first, std::int64_t count) const;
  // The same into `records`, which keeps its room from one run to the next.
  void GetRun(std::int64_t first, std::int64_t count, std::string& records) const;
  // Writes record n (bytes cut or padded with zero bytes to the record length); a record beyond
  // the end extends the file. n runs from 1 to kMaxRecordNumber.
  void Put(std::int64_t n, std::string_view bytes);
  // Writes records first, first + 1, ... (the bytes of whole records) in one write, and starts
  // putting them on the disk, so that a later Sync has little left to wait for.
  void PutRun(std::int64_t first, std::string_view records);
  // Flushes the file's data to disk.
  void Sync();
  // The same, as one of the files SyncTogether puts on the disk at once.
  DiskSync ToSync();
  // The file's length in bytes.
  std::int64_t Size() const;
  // Cuts the file back to `bytes` bytes.
  void CutTo(std::int64_t bytes);
  const std::string& name() const { return name_; }
  // Calls the poll hook no more: for a file handed to a helper thread, since the hook serves the
  // screen, which only the main thread touches.
  void StopPolling() { poll_ = nullptr; }

 private:
  [[noreturn]] void Fail(int error_number) const;
  off_t OffsetOf(std::int64_t n) const;
  // Reads up to `size` bytes at `offset` (fewer only at the end of the file): how many it got.
  std::size_t ReadAt(char* data, std::size_t size, off_t offset) const;

  UniqueFd fd_;
  std::size_t record_length_;
  std::string name_;
  const std::function<void()>* poll_ = nullptr;
  const CommitHook* hook_ = nullptr;
  const ReadHook* read_hook_ = nullptr;
};

// Consecutive records written through a bounded buffer: one write per run of about a megabyte.
// What the buffer holds reaches the file only by Flush; a writer left without it (an import
// stopped by an error) writes nothing more.
class RecordWriter {
 public:
  static constexpr std::size_t kRunBytes = 1 << 20;

  // Records first, first + 1, ... of a record file.
  RecordWriter(RecordFile& file, std::int64_t first);
  // Records of `record_length` bytes, each run handed to `write` in order.
  RecordWriter(std::size_t record_length, std::function<void(std::string_view)> write);

  // Room for the next record, to be filled whole; valid until the next call.
  std::span<char> Next();
  // Writes the records the buffer holds.
  void Flush();
  // The records handed out so far.
  std::int64_t count() const { return count_; }

 private:
  std::size_t record_length_;
  std::function<void(std::string_view)> write_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::int64_t count_ = 0;
};

}  // namespace twk
