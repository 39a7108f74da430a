// SPDX-License-Identifier: MIT
#include "import/message_append.h"

#include <tuple>

namespace twk {

MessageFiles::MessageFiles(Dos& dos, const SystemImport& system)
    : dos_(dos),
      system_(system),
      index_created_(!dos.Examine(MessageIndexName(system.key)).Present()),
      text_created_(!dos.Examine(MessageTextName(system.key)).Present()),
      index_(dos.OpenRecords(MessageIndexName(system.key), kMessageRecordLength)),
      text_(dos.OpenRecords(MessageTextName(system.key), kTextRecordLength)),
      index_size_(index_.Size()),
      text_size_(text_.Size()) {}

MessageFiles::~MessageFiles() {
  if (!system_.committed) {
    PutBack();
  }
}

void MessageFiles::PutBack() noexcept {
  try {
    for (auto [file, created, size] : {std::tuple{&index_, index_created_, index_size_},
                                       std::tuple{&text_, text_created_, text_size_}}) {
      if (created) {
        dos_.DeleteIfPresent(file->name());
      } else {
        file->CutTo(size);
      }
    }
  } catch (const RuntimeError&) {
    // Left as it is, it is still no data: the counters do not reach it.
  }
}

MessageAppend::MessageAppend(Dos& dos, const SystemImport& system, TextIn capture)
    : files_(dos, system),
      count_(system.message_count),
      lines_(system.text_line_count),
      messages_(Quiet(std::move(capture))) {
  files_.index().StopPolling();
  files_.text().StopPolling();
  worker_ = std::jthread([this](std::stop_token stop) {
    try {
      WriteMessages(files_.index(), files_.text(), count_, lines_, messages_, stop);
    } catch (...) {
      failure_ = std::current_exception();
    }
  });
}

void MessageAppend::Finish(SystemImport& system) {
  worker_.join();
  if (failure_) {
    std::rethrow_exception(failure_);
  }
  files_.index().Sync();
  files_.text().Sync();
  system.message_count = count_;
  system.text_line_count = lines_;
}

TextIn MessageAppend::Quiet(TextIn in) {
  in.StopPolling();
  return in;
}

}  // namespace twk
