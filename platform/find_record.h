// SPDX-License-Identifier: MIT
#pragma once
// The 43-byte record of a directory search, laid out as DOS's disk transfer area: the directory
// search writes it (platform/), the find routines of the library read it (lib/). Every offset and
// bit field of the layout is named here and nowhere else.

#include <array>
#include <cstddef>
#include <cstdint>

namespace twk {

using FindRecordBytes = std::array<std::uint8_t, 43>;

namespace find_record {

// Bytes 0-20 belong to the search itself (DOS keeps its state there); ours are the search's
// number and the index of the entry the next call answers.
inline constexpr std::size_t kSearchId = 0;   // 4 bytes
inline constexpr std::size_t kNextEntry = 4;  // 4 bytes
// The entry found.
inline constexpr std::size_t kAttribute = 21;  // 1 byte
inline constexpr std::size_t kTime = 22;       // word: hour, minute, second / 2
inline constexpr std::size_t kDate = 24;       // word: year - 1980, month, day
inline constexpr std::size_t kSize = 26;       // 4 bytes: the low word, then the high word
inline constexpr std::size_t kName = 30;       // 13 bytes: the 8.3 name, ended by a zero byte

// A field of bits within a packed word.
struct BitField {
  int shift;
  int bits;
  constexpr int Of(std::uint16_t word) const { return (word >> shift) & ((1 << bits) - 1); }
  constexpr std::uint16_t Put(int value) const {
    return static_cast<std::uint16_t>((value & ((1 << bits) - 1)) << shift);
  }
};
inline constexpr BitField kHour{11, 5};
inline constexpr BitField kMinute{5, 6};
inline constexpr BitField kHalfSeconds{0, 5};  // seconds / 2: DOS keeps even seconds only
inline constexpr BitField kYearsFrom1980{9, 7};
inline constexpr BitField kMonth{5, 4};
inline constexpr BitField kDay{0, 5};
inline constexpr int kFirstYear = 1980;

// Little-endian words at an offset of the record, as DOS stores them.
inline std::uint16_t WordAt(const FindRecordBytes& record, std::size_t at) {
  return static_cast<std::uint16_t>(record[at] | (record[at + 1] << 8));
}
inline void PutWord(FindRecordBytes& record, std::size_t at, std::uint16_t value) {
  record[at] = static_cast<std::uint8_t>(value & 0xFF);
  record[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline std::uint32_t LongAt(const FindRecordBytes& record, std::size_t at) {
  return WordAt(record, at) | (std::uint32_t{WordAt(record, at + 2)} << 16);
}
inline void PutLong(FindRecordBytes& record, std::size_t at, std::uint32_t value) {
  PutWord(record, at, static_cast<std::uint16_t>(value & 0xFFFF));
  PutWord(record, at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace find_record

}  // namespace twk
