// SPDX-License-Identifier: MIT
#include "formats/read_marks.h"

#include <algorithm>
#include <bit>

#include "formats/labelled_lines.h"

namespace twk {

namespace {

// Keeps one bit per message record in a byte vector that grows as marks are set, and turns it into
// the file's bytes and back. Records count from 1 and bits from 0, so each lookup first takes one
// off. A caller loads the marks, sets some and saves the same object, whose changed flag is
// cleared only once the file is committed.
constexpr std::string_view kMagic = "TWKREAD1";

}  // namespace

std::string ReadMarksName(std::string_view key) {
  return std::string(key) + ".MRK";
}

ReadMarks ReadMarks::Decode(std::string_view bytes) {
  ReadMarks marks;
  if (bytes.starts_with(kMagic)) {
    bytes.remove_prefix(kMagic.size());
    marks.bits_.assign(bytes.begin(), bytes.end());
  }
  return marks;
}

std::string ReadMarks::Encode() const {
  std::string out(kMagic);
  out.append(bits_.begin(), bits_.end());
  return out;
}

bool ReadMarks::IsRead(std::int64_t record) const {
  if (record < 1) {
    return false;
  }
  auto bit = static_cast<std::uint64_t>(record - 1);
  return bit / 8 < bits_.size() && ((bits_[bit / 8] >> (bit % 8)) & 1) != 0;
}

bool ReadMarks::Mark(std::int64_t record) {
  if (record < 1 || IsRead(record)) {
    return false;
  }
  auto bit = static_cast<std::uint64_t>(record - 1);
  // Record 10 is bit 9: byte 1, bit 1. The new bytes are zero, so records passed over stay unread.
  if (bit / 8 >= bits_.size()) {
    bits_.resize(bit / 8 + 1, 0);
  }
  bits_[bit / 8] = static_cast<std::uint8_t>(bits_[bit / 8] | (1u << (bit % 8)));
  changed_ = true;
  return true;
}

std::int64_t ReadMarks::ReadAmong(std::int64_t count) const {
  if (count < 1) {
    return 0;
  }
  auto bits = static_cast<std::uint64_t>(count);
  std::size_t whole = std::min<std::size_t>(bits_.size(), bits / 8);
  std::int64_t read = 0;
  for (std::size_t i = 0; i < whole; ++i) {
    read += std::popcount(bits_[i]);
  }
  // For a count of 10, byte 0 is counted whole and byte 1 under the mask 3, its two low bits,
  // which leaves out records 11 to 16.
  if (whole < bits_.size() && bits % 8 != 0) {
    read += std::popcount(static_cast<std::uint8_t>(bits_[whole] & ((1u << (bits % 8)) - 1)));
  }
  return read;
}

ReadMarks LoadReadMarks(Dos& dos, std::string_view key) {
  std::optional<std::string> bytes = ReadLabelledFile(dos, ReadMarksName(key));
  return bytes ? ReadMarks::Decode(*bytes) : ReadMarks();
}

void SaveReadMarks(Dos& dos, std::string_view key, ReadMarks& marks) {
  SafeFile file = dos.Replace(ReadMarksName(key));
  file.Write(marks.Encode());
  file.Commit();
  marks.Saved();
}

}  // namespace twk
