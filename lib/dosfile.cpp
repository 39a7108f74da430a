// SPDX-License-Identifier: MIT
#include "lib/dosfile.h"

#include "platform/text_field.h"

namespace twk {

namespace {

// Wraps the DOS directory search, decodes fields from the raw find record, and edits strings in
// place. FindFirst starts a search and FindNext moves the same record on, so the Found accessors
// describe whichever entry it holds at that moment. The removing editors answer a count of kept
// characters; what lies beyond it is stale until the caller cuts the string.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// Removes, in place, every character the predicate selects; answers the new length.
template <typename Pred>
int RemoveWhere(std::string& text, Pred selected) {
  std::size_t length = text.size();
  std::size_t i = 0;
  while (i < length) {
    if (selected(static_cast<unsigned char>(text[i]))) {
      // Shift the rest one place left and look at the same place again.
      for (std::size_t j = i; j + 1 < length; ++j) {
        text[j] = text[j + 1];
      }
      --length;
    } else {
      ++i;
    }
  }
  // Taking 'a' out of "aab" leaves "bbb" and answers 1: only the first character counts.
  return static_cast<int>(length);
}

}  // namespace

bool FileExists(Pc& pc, std::string_view name) {
  // Without a zero byte, find answers npos and substr keeps the whole name.
  name = name.substr(0, name.find('\0'));
  return !name.empty() && pc.dos.CanOpen(name);
}

int FindFirst(Pc& pc, FindRecord& record, std::string_view pattern, int attributes) {
  if (pattern.empty()) {
    return -1;
  }
  return pc.dos.FindFirst(pattern, attributes, record.bytes);
}

int FindNext(Pc& pc, FindRecord& record) {
  return pc.dos.FindNext(record.bytes);
}

int FoundAttr(const FindRecord& record) {
  return record.bytes[find_record::kAttribute];
}

int FoundName(const FindRecord& record, std::string& buffer) {
  if (buffer.size() < 12) {
    return -1;
  }
  int count = 0;
  for (std::size_t at = find_record::kName; at < record.bytes.size() && record.bytes[at] != 0;
       ++at) {
    buffer[static_cast<std::size_t>(count++)] = static_cast<char>(record.bytes[at]);
  }
  return count;
}

std::string FoundName(const FindRecord& record) {
  // Twelve blanks meet the other overload's minimum, so its -1 never reaches the cast to a size.
  std::string buffer(12, ' ');
  buffer.resize(static_cast<std::size_t>(FoundName(record, buffer)));
  return buffer;
}

std::vector<std::string> FoundNames(Pc& pc, FindRecord& record) {
  std::vector<std::string> names;
  // The name already in the record is taken before searching on, so after a failed FindFirst this
  // would still list whatever the record holds.
  do {
    names.push_back(FoundName(record));
  } while (FindNext(pc, record) == 0);
  return names;
}

FoundSizeHalves FoundSize(const FindRecord& record) {
  using find_record::kSize;
  // A low word of 40000 becomes -25536 here; Size masks it back to 40000.
  return {static_cast<std::int16_t>(find_record::WordAt(record.bytes, kSize)),
          static_cast<std::int16_t>(find_record::WordAt(record.bytes, kSize + 2))};
}

FoundClock FoundTime(const FindRecord& record) {
  using namespace find_record;
  std::uint16_t w = WordAt(record.bytes, kTime);
  // Seconds are stored halved, so a stored 29 reads as 58 and odd seconds never appear.
  return {kHour.Of(w), kMinute.Of(w), kHalfSeconds.Of(w) * 2};
}

FoundDay FoundDate(const FindRecord& record) {
  using namespace find_record;
  std::uint16_t d = WordAt(record.bytes, kDate);
  return {kMonth.Of(d), kDay.Of(d), kYearsFrom1980.Of(d) + kFirstYear};
}

int RemoveChar(std::string& text, std::string_view character) {
  if (character.empty()) {
    return static_cast<int>(text.size());
  }
  // Unsigned, as RemoveWhere passes its characters, so codes above 127 match too.
  auto ch = static_cast<unsigned char>(character[0]);
  return RemoveWhere(text, [ch](unsigned char c) { return c == ch; });
}

int Trim(std::string& text, int flags) {
  std::size_t length = text.size();
  if (length == 0) {
    return 0;
  }
  if ((flags & 3) == 0) {
    return static_cast<int>(length);
  }
  if (flags & 2) {
    while (length > 0 && IsBlank(text[length - 1])) {
      --length;
    }
    // An all-blank text ends here with its characters untouched.
    if (length == 0) {
      return 0;
    }
  }
  if (flags & 1) {
    std::size_t skip = 0;
    while (skip < length && IsBlank(text[skip])) {
      ++skip;
    }
    if (skip == length) {
      return 0;
    }
    // Source and target overlap, so the copy must run upwards: "  ab" becomes "abab" with length
    // 2.
    for (std::size_t i = skip; i < length; ++i) {
      text[i - skip] = text[i];
    }
    length -= skip;
  }
  return static_cast<int>(length);
}

int RemoveRange(std::string& text, int low, int high) {
  // Only the low byte counts, so 256 acts as 0; a low above high removes nothing.
  int lo = low & 0xFF;
  int hi = high & 0xFF;
  return RemoveWhere(text, [lo, hi](unsigned char c) { return lo <= c && c <= hi; });
}

void UpperCase(std::string& text) {
  for (char& c : text) {
    c = UpperAscii(c);
  }
}

void LowerCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + 32);
    }
  }
}

std::string Trimmed(std::string_view text) {
  return std::string(TrimmedView(text));
}

}  // namespace twk
