// SPDX-License-Identifier: MIT
#pragma once
// What the user has read of a board: one mark per message of its message index, in a file
// beside the database files, KEY.MRK. The bytes are "TWKREAD1" and then one bit per message
// record, record 1 in the lowest bit of the first byte; a set bit is a message read. Records
// beyond the bits are unread (the import appends records; none is ever rewritten). The Viewer
// writes the file whole by safe replacement, as the system file, so that a kill leaves the old
// marks or the new ones, never a damaged file; one that does not begin so reads as no marks.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace twk {

// KEY.MRK.
std::string ReadMarksName(std::string_view key);

class ReadMarks {
 public:
  ReadMarks() = default;
  // The marks of the file's bytes; none where they are not such a file.
  static ReadMarks Decode(std::string_view bytes);
  std::string Encode() const;

  bool IsRead(std::int64_t record) const;
  // Marks the record read; true when it was unread.
  bool Mark(std::int64_t record);
  // Messages read among records 1 to `count`.
  std::int64_t ReadAmong(std::int64_t count) const;
  // True once a mark was set since the marks were read or written.
  bool changed() const { return changed_; }
  void Saved() { changed_ = false; }

 private:
  std::vector<std::uint8_t> bits_;
  bool changed_ = false;
};

// The marks of the board of `key`; none when there is no file or it does not read as marks. A
// RuntimeError when it is there but cannot be read.
ReadMarks LoadReadMarks(Dos& dos, std::string_view key);
// Writes the marks by safe replacement.
void SaveReadMarks(Dos& dos, std::string_view key, ReadMarks& marks);

}  // namespace twk
