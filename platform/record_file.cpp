// SPDX-License-Identifier: MIT
#include "platform/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/runtime_error.h"

namespace twk {

// Reads and writes records of one fixed length by their number, counted from 1, at offsets worked
// out from that number, so the calls share no file position. Get and GetRun read through ReadAt,
// while Put and PutRun check the number before they write; these calls run the poll first.
// RecordWriter gathers records in a buffer and hands them on as runs, to PutRun or to a function
// given to it. Its Next writes only when the buffer is full, so a shorter last run waits for
// Flush.
RecordFile::RecordFile(int fd, std::size_t record_length, std::string name,
                       const std::function<void()>* poll, const CommitHook* hook,
                       const ReadHook* read_hook)
    : fd_(fd),
      record_length_(record_length),
      name_(std::move(name)),
      poll_(poll),
      hook_(hook),
      read_hook_(read_hook) {}

off_t RecordFile::OffsetOf(std::int64_t n) const {
  // Record 1 starts at offset 0; with records of 128 bytes, record 3 starts at 256.
  return static_cast<off_t>((n - 1) * static_cast<std::int64_t>(record_length_));
}

void RecordFile::Fail(int error_number) const {
  throw RuntimeError(CauseOfErrno(error_number), name_);
}

std::size_t RecordFile::ReadAt(char* data, std::size_t size, off_t offset) const {
  // A number other than 0 from the hook takes the place of the read: the file is not touched, and
  // the error reported is the hook's, not errno.
  int error_number = read_hook_ != nullptr && *read_hook_ ? (*read_hook_)(name_, offset) : 0;
  ssize_t got = error_number == 0 ? ReadFully(fd_.get(), data, size, offset) : -1;
  if (got < 0) {
    throw ReadError(CauseOfErrno(error_number != 0 ? error_number : errno), name_);
  }
  return static_cast<std::size_t>(got);
}

std::int64_t RecordFile::Count() const {
  // The division leaves out an unfinished last record: 1000 bytes in records of 128 count as 7.
  return Size() / static_cast<std::int64_t>(record_length_);
}

std::int64_t RecordFile::Size() const {
  struct stat st {};
  if (fstat(fd_.get(), &st) != 0) {
    Fail(errno);
  }
  return static_cast<std::int64_t>(st.st_size);
}

void RecordFile::CutTo(std::int64_t bytes) {
  if (ftruncate(fd_.get(), static_cast<off_t>(bytes)) != 0) {
    Fail(errno);
  }
}

std::optional<std::string> RecordFile::Get(std::int64_t n) const {
  CallPoll(poll_);
  if (n < 1) {
    return std::nullopt;
  }
  std::string record(record_length_, '\0');
  // A read that ends early, past the end or inside an unfinished record, answers no record instead
  // of an error.
  if (ReadAt(record.data(), record_length_, OffsetOf(n)) < record_length_) {
    return std::nullopt;
  }
  return record;
}

std::string RecordFile::GetRun(std::int64_t first, std::int64_t count) const {
  std::string records;
  GetRun(first, count, records);
  return records;
}

void RecordFile::GetRun(std::int64_t first, std::int64_t count, std::string& records) const {
  CallPoll(poll_);
  if (first < 1 || count < 1) {
    records.clear();
    return;
  }
  // A buffer of the right size from the last run is read into as it is, without clearing it.
  records.resize(static_cast<std::size_t>(count) * record_length_);
  std::size_t done = ReadAt(records.data(), records.size(), OffsetOf(first));
  // Keeps whole records only, so a run over the end comes back shorter: 300 bytes read in records
  // of 128 are cut to 256.
  records.resize(done - done % record_length_);
}

void RecordFile::Put(std::int64_t n, std::string_view bytes) {
  CallPoll(poll_);
  if (n < 1 || n > kMaxRecordNumber) {
    throw RuntimeError(ErrorCause::kBadRecordNumber, name_);
  }
  // Longer bytes are cut to the record length and shorter ones filled with zeros, so a Put never
  // reaches into the next record.
  std::string record(bytes.substr(0, record_length_));
  record.resize(record_length_, '\0');
  if (!WriteFully(fd_.get(), record.data(), record_length_, OffsetOf(n))) {
    Fail(errno);
  }
}

void RecordFile::PutRun(std::int64_t first, std::string_view records) {
  CallPoll(poll_);
  auto count = static_cast<std::int64_t>(records.size() / record_length_);
  // The last record, first + count - 1, may not pass the maximum. With count on the right side, a
  // very large first cannot overflow the sum.
  if (first < 1 || first > kMaxRecordNumber - count + 1) {
    throw RuntimeError(ErrorCause::kBadRecordNumber, name_);
  }
  if (!WriteFully(fd_.get(), records.data(), records.size(), OffsetOf(first))) {
    Fail(errno);
  }
  // Only starts the writing to the disk, which leaves a later Sync less to wait for but does not
  // replace it.
  StartWriting(fd_.get(), OffsetOf(first), static_cast<off_t>(records.size()));
}

void RecordFile::Sync() {
  DiskSync sync = ToSync();
  SyncTogether({&sync, 1});
}

DiskSync RecordFile::ToSync() {
  return {[this] {
            if (hook_ != nullptr && *hook_) {
              (*hook_)(CommitStep::kSync, name_);
            }
          },
          [this] { return fsync(fd_.get()) != 0 ? errno : 0; },
          [this](int error_number) { Fail(error_number); }};
}

// The lambda keeps a reference to the file, which must outlive the writer, and its own copy of
// first, moved on after each run: 10 records written from 5 on make the next run start at 15.
RecordWriter::RecordWriter(RecordFile& file, std::int64_t first)
    : RecordWriter(file.record_length(), [&file, first](std::string_view records) mutable {
        file.PutRun(first, records);
        first += static_cast<std::int64_t>(records.size() / file.record_length());
      }) {}

// The capacity is a whole number of records and at least one, so a record longer than kRunBytes
// still fits. The record length may not be 0, since it divides.
RecordWriter::RecordWriter(std::size_t record_length, std::function<void(std::string_view)> write)
    : record_length_(record_length),
      write_(std::move(write)),
      capacity_(std::max<std::size_t>(1, kRunBytes / record_length) * record_length),
      // Not cleared: each record is filled whole, and pages that no record reaches (a short
      // run) are never brought in.
      buffer_(new char[capacity_]) {}

std::span<char> RecordWriter::Next() {
  // A full buffer is written when the next record is asked for, not when the last room is given
  // out, because the caller has yet to fill that room. Each room must therefore be filled before
  // the next call.
  if (used_ == capacity_) {
    Flush();
  }
  std::span<char> room(buffer_.get() + used_, record_length_);
  used_ += record_length_;
  ++count_;
  return room;
}

void RecordWriter::Flush() {
  if (used_ == 0) {
    return;
  }
  write_(std::string_view(buffer_.get(), used_));
  // Reset only after write_ returns; if it throws, the records are still counted as waiting.
  used_ = 0;
}

}  // namespace twk
