// SPDX-License-Identifier: MIT
#pragma once
// Finding a text in a system's records without regard to letter case: the letters a-z and the
// accented letters of code page 437 that have both cases (ü Ü, é É, ñ Ñ, ...) match either case.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_details.h"
#include "formats/system_db.h"
#include "formats/system_records.h"

namespace twk {

// A byte of code page 437 in its small letter when it is a capital with a small letter.
char FoldedCase(char c);

// A text to find, as typed (not empty).
class TextFinder {
 public:
  explicit TextFinder(std::string_view text);

  const std::string& text() const { return text_; }
  std::size_t size() const { return folded_.size(); }
  // The offset of the first place in `haystack` that holds the text; npos when none does.
  std::size_t Find(std::string_view haystack) const;
  bool In(std::string_view haystack) const { return Find(haystack) != std::string_view::npos; }
  // For `records`, records of `length` bytes end to end: appends to `found` the position (from
  // 0) of each record in which one of `fields` holds the text (within the field), in no order and
  // possibly more than once.
  void FindInRecords(std::string_view records, std::size_t length,
                     std::span<const RecordField> fields, std::vector<std::size_t>& found) const;

 private:
  bool MatchesAt(const char* at) const;

  std::string text_;
  std::string folded_;
  // The records are scanned for one byte of the text, in both its cases: the byte least common
  // in text, so that few places need a closer look.
  std::size_t anchor_ = 0;
  std::array<char, 2> anchor_bytes_{};
  std::size_t anchor_cases_ = 1;
};

// For each record 1 to `total` of the message index (element n; element 0 is unused): true when
// the message's number, date, subject, To or From field, or a line of its text chain as the
// reader follows it (SystemRecords::MessageText), holds the text. Both files are read in runs.
std::vector<bool> MessagesHolding(const SystemRecords& records, const TextFinder& finder,
                                  std::int64_t total);
// For each record 1 to `count` of the file index (element n): true when the file's name (as
// stored, written NAME.EXT, or whole as the details file keeps it) or its description holds the
// text.
std::vector<bool> FilesHolding(const FileIndex& index, const TextFinder& finder, std::int64_t count,
                               const FileDetailsFile& details = {});

}  // namespace twk
