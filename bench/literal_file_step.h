// SPDX-License-Identifier: MIT
#pragma once
// The file step of the import done record by record, as the slow way it replaces: every file
// line looked for by reading the index from record 1, appended when new, then the whole index
// bubble-sorted on disk. The tests and the benchmark hold the merge against it byte for byte.

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/capture.h"
#include "formats/system_db.h"
#include "platform/dos_files.h"

namespace twk::test {

// Merges KEY.FLS into KEY.002 holding `next` - 1 records; answers the new next file record.
inline std::int64_t LiteralFileStep(Dos& dos, std::string_view key, std::int64_t next) {
  RecordFile index = dos.OpenRecords(FileIndexName(key), kFileRecordLength);
  TextIn in = dos.OpenInput(std::string(key) + ".FLS");
  if (next == 0) {
    next = 1;
  }
  while (auto line = in.NextLine()) {
    if (!IsFileLine(*line)) {
      continue;
    }
    std::string name = FileNameOf(*line);
    bool found = false;
    for (std::int64_t k = 1; k < next && !found; ++k) {
      found = file_record::kName.In(*index.Get(k)) == name;
    }
    if (!found) {
      index.Put(next++, FileRecordOf(*line).Encode());
    }
  }
  std::int64_t m = next - 1;
  for (std::int64_t pass = 1; pass < m; ++pass) {
    bool exchanged = false;
    for (std::int64_t k = 1; k < m; ++k) {
      std::string a = *index.Get(k);
      std::string b = *index.Get(k + 1);
      if (file_record::kName.In(a) > file_record::kName.In(b)) {
        index.Put(k, b);
        index.Put(k + 1, a);
        exchanged = true;
      }
    }
    if (!exchanged) {
      break;
    }
  }
  return next;
}

}  // namespace twk::test
