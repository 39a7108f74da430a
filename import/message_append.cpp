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

}  // namespace twk
