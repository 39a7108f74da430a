// SPDX-License-Identifier: MIT
#pragma once
// The messages of a capture or a packet appended beyond a system's counters. Nothing written
// counts until the system file with the new counters is in place; an import that stops before
// puts the message files back as they were.

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "formats/capture.h"
#include "formats/message_codes.h"
#include "formats/message_details.h"
#include "formats/message_source.h"
#include "formats/system_db.h"
#include "import/read_ahead.h"
#include "import/stored_messages.h"
#include "import/system_import.h"
#include "platform/dos_files.h"

namespace twk {

// True when the text is a date mm-dd-yy of digits.
inline bool IsMessageDate(std::string_view date) {
  auto digit = [&](std::size_t i) { return date[i] >= '0' && date[i] <= '9'; };
  return date.size() == 8 && digit(0) && digit(1) && digit(3) && digit(4) && digit(6) && digit(7);
}

// Writes the messages of a source beyond the counters, which it moves on; stops early when
// asked to. `earliest` gets the earliest date (mm-dd-yy, as the views compare dates) among the
// messages written, where one has a date.
// With `details`, each message's details go there too (a message without any gets an entry of
// none).
template <MessageSource Source>
void WriteMessages(RecordFile& index, RecordFile& text, std::int64_t& count, std::int64_t& lines,
                   Source& messages, std::stop_token stop, std::string& earliest,
                   MessageDetailsWriter* details = nullptr, MessageCodesWriter* codes = nullptr) {
  RecordWriter index_out(index, count + 1);
  RecordWriter text_out(text, lines + 1);
  MessageHeader header;  // its strings keep their room from one message to the next
  std::array<char, kTextWidth> pending;
  while (!stop.stop_requested() && messages.NextMessage(header)) {
    PutMessageRecord(index_out.Next().data(), header.number, lines + 1, header.date, header.subject,
                     header.to, header.from);
    ++count;
    if (details != nullptr) {
      if (header.details) {
        details->Add(*header.details);
      } else {
        details->AddNone();
      }
    }
    if (IsMessageDate(header.date) &&
        (earliest.empty() || YearMonthDay(header.date) < YearMonthDay(earliest))) {
      earliest = header.date;
    }
    // Each line is written once its successor is known; the last one links to 0. A message
    // without a text line gets one blank line, so its text link names a record of its own.
    std::size_t pending_length = 0;
    bool has_pending = false;
    while (auto line = messages.NextText()) {
      if (has_pending) {
        ++lines;
        PutTextRecord(text_out.Next().data(), std::string_view(pending.data(), pending_length),
                      lines + 1);
      }
      pending_length = std::min(line->size(), pending.size());
      std::copy_n(line->data(), pending_length, pending.data());
      has_pending = true;
    }
    ++lines;
    PutTextRecord(text_out.Next().data(), std::string_view(pending.data(), pending_length), 0);
    // The message as sent, complete now that its text is over.
    if (codes != nullptr) {
      if (header.coded && !header.coded->empty()) {
        codes->Add(*header.coded);
      } else {
        codes->AddNone();
      }
    }
  }
  index_out.Flush();
  text_out.Flush();
  if (details != nullptr) {
    details->Flush();
  }
  if (codes != nullptr) {
    codes->Flush();
  }
}

// A system's message files, open for records beyond its counters. An import that stops before
// its system file is in place puts them back as they were: what it wrote lies beyond the
// counters and is no data, and a message file it created goes again. So a system whose import
// fails is left byte for byte as it was. A board's files include those of its messages'
// details (formats/message_details.h).
class MessageFiles {
 public:
  MessageFiles(Dos& dos, const SystemImport& system, bool board = false);
  MessageFiles(const MessageFiles&) = delete;
  MessageFiles& operator=(const MessageFiles&) = delete;
  ~MessageFiles();

  RecordFile& index() { return index_.file; }
  RecordFile& text() { return text_.file; }
  // A board's details files, opened; null for a system of captures.
  MessageDetailsWriter* details() { return details_writer_ ? &*details_writer_ : nullptr; }
  // A board's texts with their codes (formats/message_codes.h); null for a system of captures.
  MessageCodesWriter* codes() { return codes_writer_ ? &*codes_writer_ : nullptr; }
  // Every file, to be put on the disk with the other files of the commit.
  std::vector<DiskSync> ToSync();
  // A board's files of texts with codes go when no message of the board has a text in them
  // (also when an import killed before left them): a board without codes has none.
  void DropUnusedCodes();
  void StopPolling();

 private:
  // A file opened for records beyond its counter, and what it was.
  struct Opened {
    Opened(Dos& dos, const std::string& name, std::size_t record_length);
    bool created;
    RecordFile file;
    std::int64_t size;
  };
  void PutBack() noexcept;
  std::vector<Opened*> Files();  // every file opened

  Dos& dos_;
  const SystemImport& system_;
  Opened index_;
  Opened text_;
  std::optional<Opened> details_;
  std::optional<Opened> detail_values_;
  std::optional<MessageDetailsWriter> details_writer_;
  std::optional<Opened> codes_index_;
  std::optional<Opened> codes_;
  std::optional<MessageCodesWriter> codes_writer_;
};

// The messages of a capture or a packet, written by a helper thread while the file step runs:
// they go to files of their own, which the file step never touches. The helper only reads the
// source and writes records; it never syncs, renames or deletes, and never polls the screen (a
// source must not poll it either). The records are put on the disk, the commit point, by Finish
// on the main thread, in the order of the import's steps.
//
// A board's messages come once: with `once`, a message already stored (or written before by the
// same import) is passed over; the message index is read for it once, on the helper thread.
// They have details too, written beside them.
template <MessageSource Source>
class MessageAppend {
 public:
  MessageAppend(Dos& dos, const SystemImport& system, Source messages, bool once = false)
      : files_(dos, system, once),
        count_(system.message_count),
        lines_(system.text_line_count),
        messages_(std::move(messages)) {
    files_.StopPolling();
    worker_ = std::jthread([this, once](std::stop_token stop) {
      try {
        ReadAhead<Source> ahead(messages_);  // the source is read on a thread of its own
        if (once) {
          StoredMessages stored(files_.index(), files_.text(), count_);
          UnseenMessages<ReadAhead<Source>> unseen(ahead, stored);
          WriteMessages(files_.index(), files_.text(), count_, lines_, unseen, stop, earliest_,
                        files_.details(), files_.codes());
        } else {
          WriteMessages(files_.index(), files_.text(), count_, lines_, ahead, stop, earliest_);
        }
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
  }
  MessageAppend(const MessageAppend&) = delete;
  MessageAppend& operator=(const MessageAppend&) = delete;

  // Waits for the helper, fails as it failed, and moves the system's counters on; the records
  // go on the disk with the commit, which `system.appended` names them for.
  void Finish(SystemImport& system) {
    worker_.join();
    if (failure_) {
      std::rethrow_exception(failure_);
    }
    files_.DropUnusedCodes();
    system.appended = files_.ToSync();
    system.message_count = count_;
    system.text_line_count = lines_;
  }
  // The source, read through once the helper has finished.
  Source& source() { return messages_; }
  // The earliest date among the messages written (mm-dd-yy), once the helper has finished;
  // empty where none had a date.
  const std::string& earliest_date() const { return earliest_; }

 private:
  MessageFiles files_;  // first: put back only once the helper has stopped
  std::int64_t count_;
  std::int64_t lines_;
  std::string earliest_;
  Source messages_;
  std::exception_ptr failure_;
  std::jthread worker_;  // last: an import that fails elsewhere stops and joins it first
};

}  // namespace twk
