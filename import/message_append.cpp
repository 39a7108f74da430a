// SPDX-License-Identifier: MIT
#include "import/message_append.h"

#include <vector>

namespace twk {

// Whether the file exists has to be asked before it is opened, and its size taken after. Members
// are initialised in the order of their declaration, so the class must declare them as created,
// file, size.
MessageFiles::Opened::Opened(Dos& dos, const std::string& name, std::size_t record_length)
    : created(!dos.Examine(name).Present()),
      file(dos.OpenRecords(name, record_length)),
      size(file.Size()) {}

MessageFiles::MessageFiles(Dos& dos, const SystemImport& system, bool board)
    : dos_(dos),
      system_(system),
      index_(dos, MessageIndexName(system.key), kMessageRecordLength),
      text_(dos, MessageTextName(system.key), kTextRecordLength) {
  if (board) {
    details_.emplace(dos, MessageDetailsName(system.key), kMessageDetailsLength);
    detail_values_.emplace(dos, MessageDetailsTextName(system.key), 1);
    // The writer is built on the two files opened just above, so they come first.
    details_writer_.emplace(details_->file, detail_values_->file, system.message_count);
    codes_index_.emplace(dos, MessageCodesIndexName(system.key), kMessageCodesLength);
    codes_.emplace(dos, MessageCodesName(system.key), 1);
    codes_writer_.emplace(codes_index_->file, codes_->file, system.message_count);
  }
}

// Built afresh on each call: once DropUnusedCodes has reset the codes pair, syncing and putting
// back pass over it.
std::vector<MessageFiles::Opened*> MessageFiles::Files() {
  std::vector<Opened*> files{&index_, &text_};
  if (details_) {
    files.insert(files.end(), {&*details_, &*detail_values_});
  }
  if (codes_) {
    files.insert(files.end(), {&*codes_index_, &*codes_});
  }
  return files;
}

void MessageFiles::DropUnusedCodes() {
  if (codes_writer_ && codes_writer_->empty()) {
    // The writer goes before the files it was built on. Each name is copied first because the
    // reset destroys the object it is read from, and the delete follows once that object is gone.
    codes_writer_.reset();
    for (std::optional<Opened>* opened : {&codes_index_, &codes_}) {
      const std::string name = (*opened)->file.name();
      opened->reset();
      dos_.DeleteIfPresent(name);
    }
  }
}

std::vector<DiskSync> MessageFiles::ToSync() {
  std::vector<DiskSync> syncs;
  for (Opened* opened : Files()) {
    syncs.push_back(opened->file.ToSync());
  }
  return syncs;
}

void MessageFiles::StopPolling() {
  for (Opened* opened : Files()) {
    opened->file.StopPolling();
  }
}

MessageFiles::~MessageFiles() {
  if (!system_.committed) {
    PutBack();
  }
}

// Undoes the appends: a file that was missing at opening is deleted, and one that existed is cut
// to its size at opening. The first failure ends the loop, so the files after it stay as they are
// too.
void MessageFiles::PutBack() noexcept {
  try {
    for (Opened* opened : Files()) {
      if (opened->created) {
        dos_.DeleteIfPresent(opened->file.name());
      } else {
        opened->file.CutTo(opened->size);
      }
    }
  } catch (const RuntimeError&) {
    // Left as it is, it is still no data: the counters do not reach it.
  }
}

}  // namespace twk
