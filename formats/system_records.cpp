// SPDX-License-Identifier: MIT
#include "formats/system_records.h"

#include <unordered_set>

#include "platform/runtime_error.h"

namespace twk {

// Opens the record files of one system, named from its key, and follows a message's chain of text
// records. The three record files open through OpenExistingRecords, which examines a file first,
// so that an absent one gives nothing and an unreadable one throws. The index built on the result
// owns its file. MessageText opens the text file anew on each call and walks the links itself.
std::optional<RecordFile> OpenExistingRecords(Dos& dos, std::string_view name,
                                              std::size_t record_length) {
  // One that is there but cannot be read is no empty file: its cause is the error.
  FileState state = dos.Examine(name);
  if (state.kind == FileState::kAbsent) {
    return std::nullopt;
  }
  if (state.kind == FileState::kUnreadable) {
    throw RuntimeError(state.cause, std::string(name));
  }
  return dos.OpenRecords(name, record_length, false);
}

FileIndex SystemRecords::OpenFileIndex() const {
  return {OpenExistingRecords(dos_, FileIndexName(key_), kFileRecordLength), kFileRecordLength};
}

MessageIndex SystemRecords::OpenMessageIndex() const {
  return {OpenExistingRecords(dos_, MessageIndexName(key_), kMessageRecordLength),
          kMessageRecordLength};
}

MessageTextFile SystemRecords::OpenMessageText() const {
  return {OpenExistingRecords(dos_, MessageTextName(key_), kTextRecordLength), kTextRecordLength};
}

std::vector<std::string> SystemRecords::MessageText(std::int64_t link) const {
  std::vector<std::string> lines;
  auto text = OpenExistingRecords(dos_, MessageTextName(key_), kTextRecordLength);
  if (!text) {
    return lines;
  }
  std::unordered_set<std::int64_t> read;
  // insert reports false for a record already read, so a chain 5, 9, 5 ends after two lines.
  for (std::int64_t next = link; next >= 1 && read.insert(next).second;) {
    auto bytes = text->Get(next);
    if (!bytes) {
      break;
    }
    TextRecord record = TextRecord::Decode(*bytes);
    lines.push_back(std::move(record.text));
    next = record.next;
  }
  return lines;
}

MessageDetailsFile SystemRecords::OpenMessageDetails() const {
  return MessageDetailsFile(dos_, key_);
}

}  // namespace twk
