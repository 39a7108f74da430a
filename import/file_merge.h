// SPDX-License-Identifier: MIT
#pragma once
// The file index merge: a list of new files (the dialer's file capture, a packet's NEWFILES.DAT)
// and the stored file index become a new index in name order, each name once. Stored records
// stay as they are; a new name that no stored record has gets the record of its first line.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/capture.h"
#include "platform/dos_files.h"

namespace twk {

// A file line of the listing as the merge sorts it: its name field and where the line begins,
// packed so that keys sort by name and, for equal names, in listing order.
class NameKey {
 public:
  static constexpr int kOffsetBits = 40;

  NameKey(std::string_view name, std::int64_t offset);
  // True when a line at that offset can be a key: the listing is below a terabyte.
  static bool Fits(std::int64_t offset) { return offset >= 0 && (offset >> kOffsetBits) == 0; }

  std::int64_t Offset() const;
  std::array<char, kFileNameLength> NameBytes() const;
  bool SameName(const NameKey& other) const;
  // The name as two words that compare as its bytes do.
  std::uint64_t name_high() const { return high_; }
  std::uint32_t name_low() const { return static_cast<std::uint32_t>(low_ >> kOffsetBits); }
  auto operator<=>(const NameKey&) const = default;

 private:
  std::uint64_t high_;  // name bytes 1-8, the first in the top byte
  std::uint64_t low_;   // name bytes 9-11, then the offset
};

// What one reading of a listing found: how many lines count as new files (the status line's
// figure), and the key of every file line.
struct ListedFiles {
  std::int64_t counted = 0;
  std::vector<NameKey> keys;
};
ListedFiles ReadListedFiles(FileCapture& listing);

// Writes the new index of `index_name` into `out`, a replacement made here and not yet committed:
// the stored records, put in name order when they are not, and the records of the new names
// among them.
// Answers the number of records written.
std::int64_t WriteMergedIndex(Dos& dos, std::string_view index_name, const FileCapture& listing,
                              std::vector<NameKey> keys, std::optional<SafeFile>& out);

}  // namespace twk
