// SPDX-License-Identifier: MIT
#pragma once
// A message source read on a thread of its own, ahead of the one who takes its messages: the
// reading of messages (parsing, wrapping, decoding) and the writing of their records go side by
// side. What is read ahead is bounded: at most two batches of about a quarter of a megabyte,
// however long a message is.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "formats/message_source.h"

namespace twk {

template <MessageSource Source>
class ReadAhead {
 public:
  explicit ReadAhead(Source& source)
      : source_(source), reader_([this](std::stop_token stop) { Read(stop); }) {}
  ~ReadAhead() = default;  // the reader is asked to stop and joined
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // As the source's: the next message's header, false after the last (or the source's
  // failure, raised here).
  bool NextMessage(MessageHeader& header) {
    for (;;) {
      const Entry* entry = Peek();
      if (entry == nullptr) {
        return false;
      }
      ++at_;
      if (entry->header) {
        header = std::move(current_.headers[entry->index]);
        return true;
      }
      // A line of the message before, which the taker did not want.
    }
  }
  // The next text line of the message, valid until the next call.
  std::optional<std::string_view> NextText() {
    const Entry* entry = Peek();
    if (entry == nullptr || entry->header) {
      return std::nullopt;
    }
    ++at_;
    return std::string_view(current_.text).substr(entry->index, entry->length);
  }

 private:
  static constexpr std::size_t kBatchBytes = 256 * 1024;
  static constexpr std::size_t kBatchEntries = 8192;
  static constexpr std::size_t kBatchesAhead = 2;

  // A header (its index in headers) or a text line (where it begins in text, and its length).
  struct Entry {
    bool header;
    std::size_t index;
    std::size_t length = 0;
  };
  struct Batch {
    std::vector<Entry> entries;
    std::vector<MessageHeader> headers;
    std::string text;
    bool last = false;
    std::exception_ptr failure;
  };

  // The entry at hand, the next batch taken once the current one is used up; nothing after the
  // last.
  const Entry* Peek() {
    while (at_ == current_.entries.size()) {
      if (current_.last) {
        if (current_.failure) {
          std::rethrow_exception(std::exchange(current_.failure, nullptr));
        }
        return nullptr;
      }
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !batches_.empty(); });
      current_ = std::move(batches_.front());
      batches_.pop_front();
      at_ = 0;
      taken_.notify_one();
    }
    return &current_.entries[at_];
  }

  void Read(std::stop_token stop) {
    Batch batch;
    try {
      MessageHeader header;
      while (!stop.stop_requested() && source_.NextMessage(header)) {
        if (batch.entries.size() == kBatchEntries && !Hand(std::exchange(batch, Batch()), stop)) {
          return;
        }
        batch.entries.push_back({true, batch.headers.size(), 0});
        batch.headers.push_back(header);
        while (auto line = source_.NextText()) {
          if (batch.text.size() + line->size() > kBatchBytes ||
              batch.entries.size() == kBatchEntries) {
            if (!Hand(std::exchange(batch, Batch()), stop)) {
              return;
            }
          }
          batch.entries.push_back({false, batch.text.size(), line->size()});
          batch.text.append(*line);
        }
      }
    } catch (...) {
      batch.failure = std::current_exception();
    }
    batch.last = true;
    Hand(std::move(batch), stop);
  }

  // Hands a batch over once there is room for it; false when asked to stop meanwhile.
  bool Hand(Batch batch, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    if (!taken_.wait(lock, stop, [&] { return batches_.size() < kBatchesAhead; })) {
      return false;  // asked to stop
    }
    batches_.push_back(std::move(batch));
    ready_.notify_one();
    return true;
  }

  Source& source_;
  Batch current_;
  std::size_t at_ = 0;
  std::mutex mutex_;
  std::condition_variable ready_;      // a batch was handed over
  std::condition_variable_any taken_;  // a batch was taken (its waits end on a stop too)
  std::deque<Batch> batches_;
  std::jthread reader_;  // last: stopped and joined before the rest goes
};

}  // namespace twk
