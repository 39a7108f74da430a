// SPDX-License-Identifier: MIT
#include "formats/text_search.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/text_field.h"

namespace twk {

namespace {

// The accented letters of code page 437 that have a capital: small letter, capital.
constexpr std::pair<unsigned char, unsigned char> kAccentedPairs[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

// Case tables for all 256 byte values, built at compile time. Both start with each byte standing
// for itself, and the pairs then overwrite the letters, so digits, signs and unpaired accented
// letters match only themselves. `folded` leads to the small letter (0x41 to 0x61, 0x90 to 0x82),
// while `other_case` swaps the two.
struct CaseTable {
  std::array<char, 256> folded{};
  std::array<char, 256> other_case{};  // the byte itself when it has no other case
  constexpr CaseTable() {
    for (int c = 0; c < 256; ++c) {
      folded[static_cast<std::size_t>(c)] = static_cast<char>(c);
      other_case[static_cast<std::size_t>(c)] = static_cast<char>(c);
    }
    auto pair = [&](unsigned char small, unsigned char capital) {
      folded[capital] = static_cast<char>(small);
      other_case[small] = static_cast<char>(capital);
      other_case[capital] = static_cast<char>(small);
    };
    for (unsigned char c = 'a'; c <= 'z'; ++c) {
      pair(c, static_cast<unsigned char>(c - 'a' + 'A'));
    }
    for (const auto& [small, capital] : kAccentedPairs) {
      pair(small, capital);
    }
  }
};
constexpr CaseTable kCases;

// How common a folded byte is in the text of messages and descriptions, roughly (per thousand
// letters of English text; the blank pads every record and is the most common of all).
int Commonness(char c) {
  // In order from a to z. The weights only steer the choice of the anchor byte: a poor one costs
  // speed and never a match.
  static constexpr int kLetters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
                                       67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};
  if (c == ' ') {
    return 1000;
  }
  if (c >= 'a' && c <= 'z') {
    return kLetters[c - 'a'];
  }
  if (c >= '0' && c <= '9') {
    return 10;
  }
  return 5;
}

// `within` is the match's offset in its record. The whole match must lie in a single field, so a
// text cannot run from one field into the next: the subject covers bytes 22 to 44, and four
// characters at 42 would end in the To field.
bool InOneField(std::size_t within, std::size_t size, std::span<const RecordField> fields) {
  return std::any_of(fields.begin(), fields.end(), [&](const RecordField& field) {
    return field.at <= within && within + size <= field.end();
  });
}

// A link past the last record becomes 0, the end of a chain, so the result can index a vector of
// records + 1 entries without another check. `records` must fit in 32 bits, which the callers see
// to with kMaxRecordNumber.
std::uint32_t RecordNumberOf(std::string_view link, std::int64_t records) {
  std::int64_t n = DecodeLink(link);
  return n <= records ? static_cast<std::uint32_t>(n) : 0;
}

}  // namespace

char FoldedCase(char c) {
  // Where char is signed, a byte of 0x80 or more would be a negative index without the cast.
  return kCases.folded[static_cast<unsigned char>(c)];
}

// Folds the text once and picks its rarest byte as the anchor that FindInRecords looks for. In
// "the quiz" that is the q at index 4: z weighs the same, but the strict comparison keeps the
// first.
TextFinder::TextFinder(std::string_view text) : text_(text) {
  folded_.reserve(text.size());
  for (char c : text) {
    folded_ += FoldedCase(c);
  }
  for (std::size_t i = 1; i < folded_.size(); ++i) {
    if (Commonness(folded_[i]) < Commonness(folded_[anchor_])) {
      anchor_ = i;
    }
  }
  if (!folded_.empty()) {
    anchor_bytes_[0] = folded_[anchor_];
    anchor_bytes_[1] = kCases.other_case[static_cast<unsigned char>(folded_[anchor_])];
    // A byte without another case is looked for once; a second pass would report the same places
    // again.
    anchor_cases_ = anchor_bytes_[1] == anchor_bytes_[0] ? 1 : 2;
  }
}

// Reads up to folded_.size() bytes from `at`, so the caller must know that many are there.
bool TextFinder::MatchesAt(const char* at) const {
  for (std::size_t i = 0; i < folded_.size(); ++i) {
    if (FoldedCase(at[i]) != folded_[i]) {
      return false;
    }
  }
  return true;
}

std::size_t TextFinder::Find(std::string_view haystack) const {
  // An empty text is found nowhere, unlike with std::string_view::find, which would return 0.
  // FindInRecords keeps the same rule.
  if (folded_.empty() || haystack.size() < folded_.size()) {
    return std::string_view::npos;
  }
  for (std::size_t at = 0; at + folded_.size() <= haystack.size(); ++at) {
    if (MatchesAt(haystack.data() + at)) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Appends to `found` record positions counted from 0 within `records`, without clearing it. A
// record comes up once for each match, and the second case of the anchor starts over from the
// front, so the positions may repeat and are not in order. `records` must hold whole records.
void TextFinder::FindInRecords(std::string_view records, std::size_t length,
                               std::span<const RecordField> fields,
                               std::vector<std::size_t>& found) const {
  if (folded_.empty() || records.size() <= anchor_) {
    return;
  }
  const char* begin = records.data();
  const char* end = begin + records.size();
  for (std::size_t c = 0; c < anchor_cases_; ++c) {
    // Each place of the anchor byte is a place the text may start anchor_ bytes before.
    for (const char* at = begin + anchor_; at < end; ++at) {
      // memchr jumps from one anchor byte to the next, so most places are passed over without a
      // full comparison.
      at = static_cast<const char*>(
          std::memchr(at, anchor_bytes_[c], static_cast<std::size_t>(end - at)));
      if (at == nullptr) {
        break;
      }
      auto start = static_cast<std::size_t>(at - begin) - anchor_;
      // With 86-byte records, a start of 200 is offset 28 of record position 2, inside the
      // subject. InOneField has to come first: a match within a field ends within its record,
      // which keeps MatchesAt from reading past the last one.
      if (InOneField(start % length, folded_.size(), fields) && MatchesAt(begin + start)) {
        found.push_back(start / length);
      }
    }
  }
}

// Reads each file once, in runs, and then follows the chains in memory, so no message needs a read
// of its own. Entry n of the result is message n; entry 0 is unused and stays false.
std::vector<bool> MessagesHolding(const SystemRecords& records, const TextFinder& finder,
                                  std::int64_t total) {
  using namespace message_record;
  const MessageIndex index = records.OpenMessageIndex();
  // The count in the system file may exceed what the index holds, or be negative, so it is held to
  // the records that are there.
  total = std::clamp<std::int64_t>(std::min(total, index.Count()), 0, kMaxRecordNumber);
  std::vector<bool> holding(static_cast<std::size_t>(total) + 1, false);
  const MessageTextFile text = records.OpenMessageText();
  const std::int64_t lines = std::min(text.Count(), kMaxRecordNumber);

  // The headers, and where each message's text begins.
  std::vector<std::uint32_t> first_line(holding.size(), 0);
  std::vector<std::size_t> found;
  const RecordField header[] = {kNumber, kDate, kSubject, kTo, kFrom};
  index.ForEachRun(total, [&](std::int64_t first, std::string_view run) {
    found.clear();
    finder.FindInRecords(run, kMessageRecordLength, header, found);
    for (std::size_t k : found) {
      holding[static_cast<std::size_t>(first) + k] = true;
    }
    auto n = static_cast<std::size_t>(first);
    for (std::size_t at = 0; at < run.size(); at += kMessageRecordLength, ++n) {
      first_line[n] = RecordNumberOf(kTextLink.In(run.substr(at)), lines);
    }
  });

  // The text lines that hold it, and the chain's links.
  std::vector<bool> line_holds(static_cast<std::size_t>(lines) + 1, false);
  std::vector<std::uint32_t> next(line_holds.size(), 0);
  bool any_line = false;
  // Each record's text is a field by itself, so a phrase broken over two lines is not found.
  const RecordField line_text[] = {text_record::kText};
  text.ForEachRun(lines, [&](std::int64_t first, std::string_view run) {
    found.clear();
    finder.FindInRecords(run, kTextRecordLength, line_text, found);
    for (std::size_t k : found) {
      line_holds[static_cast<std::size_t>(first) + k] = true;
      any_line = true;
    }
    auto r = static_cast<std::size_t>(first);
    for (std::size_t at = text_record::kNext.at; at < run.size(); at += kTextRecordLength, ++r) {
      next[r] = RecordNumberOf(run.substr(at, 8), lines);
    }
  });
  // With no line holding the text, the chains can add nothing to what the headers gave.
  if (!any_line) {
    return holding;
  }

  // Each message's chain, as the reader follows it: to a link of 0, past the file's end, or
  // back to a record of the same chain.
  std::vector<std::uint32_t> visited_by(line_holds.size(), 0);
  for (std::size_t n = 1; n < holding.size(); ++n) {
    const auto stamp = static_cast<std::uint32_t>(n);
    // A message whose header matched is not followed at all, and a chain is left at its first line
    // that holds the text.
    for (std::uint32_t r = first_line[n]; r != 0 && !holding[n] && visited_by[r] != stamp;
         r = next[r]) {
      visited_by[r] = stamp;
      holding[n] = line_holds[r];
    }
  }
  return holding;
}

std::vector<bool> FilesHolding(const FileIndex& index, const TextFinder& finder, std::int64_t count,
                               const FileDetailsFile& details) {
  using namespace file_record;
  count = std::clamp<std::int64_t>(std::min(count, index.Count()), 0, kMaxRecordNumber);
  std::vector<bool> holding(static_cast<std::size_t>(count) + 1, false);
  // The name fields of the files whose whole names hold the text.
  std::unordered_set<std::string> whole_names;
  details.ForEach([&](const FileDetails& file) {
    if (finder.In(file.name)) {
      // Kept as the padded field, because it is compared below with the bytes of kName; each
      // record with that same field is marked.
      whole_names.insert(file.name_field);
    }
    return true;
  });
  // The stored name has no dot: README.TXT is README, two blanks and TXT. A text with a dot can
  // therefore match a name only in its written form.
  const bool dotted = finder.text().find('.') != std::string::npos;
  std::vector<std::size_t> found;
  const RecordField fields[] = {kName, kDescription};
  index.ForEachRun(count, [&](std::int64_t first, std::string_view run) {
    found.clear();
    finder.FindInRecords(run, kFileRecordLength, fields, found);
    for (std::size_t k : found) {
      holding[static_cast<std::size_t>(first) + k] = true;
    }
    // The search of the stored bytes has then covered the run, and building a name for each record
    // is spared.
    if (!dotted && whole_names.empty()) {
      return;
    }
    // A name as the user writes it: NAME.EXT, or whole.
    auto n = static_cast<std::size_t>(first);
    for (std::size_t at = 0; at < run.size(); at += kFileRecordLength, ++n) {
      std::string name(kName.In(run.substr(at)));
      if ((dotted && finder.In(WrittenName(name))) || whole_names.contains(name)) {
        holding[n] = true;
      }
    }
  });
  return holding;
}

}  // namespace twk
