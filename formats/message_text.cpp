// SPDX-License-Identifier: MIT
#include "formats/message_text.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "formats/ansi_text.h"
#include "formats/system_db.h"
#include "platform/cp437.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// Enough of a line's start to tell a kludge line: "Subject: " and a header field of 25.
constexpr std::size_t kKludgeStart = 64;
// Text lines ready at most before the text stops for them to be taken.
constexpr std::size_t kReadyLimit = 256;

constexpr std::array<std::string_view, 3> kKludgeKeys = {"To", "From", "Subject"};

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kAttribute = 0x01;  // Synchronet's: the byte after it is the code
// Whether the run holds a byte that begins a code or a tab. One pass over the run: a search
// for any of a set of bytes would look for the set at every byte.
bool HasCodeStart(std::string_view run) {
  return std::any_of(run.begin(), run.end(), [](char c) {
    return c == static_cast<char>(kEscape) || c == static_cast<char>(kAttribute) || c == '\t';
  });
}

// A control line of the networks: ^A, a word of capitals (and digits or hyphens) and a colon
// ("^AMSGID: ...", "^APID: ..."), or one of the words the networks follow with a blank ("^AINTL",
// "^AFMPT", "^ATOPT", "^APATH", "^AVia"). An attribute code is ^A and one character ("^Ah",
// "^AY"), text after it.
bool IsControlLine(std::string_view start) {
  if (start.size() < 3 || static_cast<unsigned char>(start[0]) != kAttribute) {
    return false;
  }
  std::string_view rest = start.substr(1);
  for (std::string_view word : {"INTL", "FMPT", "TOPT", "PATH", "Via"}) {
    if (rest.starts_with(word) && (rest.size() == word.size() || rest[word.size()] == ' ')) {
      return true;
    }
  }
  std::size_t end = 0;
  auto capital = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  };
  while (end < rest.size() && capital(rest[end])) {
    ++end;
  }
  return end >= 2 && end < rest.size() && rest[end] == ':';
}

}  // namespace

MessageText::MessageText(std::string_view to, std::string_view from, std::string_view subject,
                         bool utf8) {
  Start(to, from, subject, utf8);
}

void MessageText::Start(std::string_view to, std::string_view from, std::string_view subject,
                        bool utf8) {
  fields_[0].assign(TrimmedView(to));
  fields_[1].assign(TrimmedView(from));
  fields_[2].assign(TrimmedView(subject));
  utf8_ = utf8;
  blanks_ = 0;
  line_open_ = false;
  at_top_ = true;
  deciding_ = true;
  start_.clear();
  kludge_line_ = Kludge::kNone;
  kludge_seen_ = false;
  for (auto& value : kludge_) {
    value.reset();
  }
  utf8_pending_.clear();
  piece_.clear();
  column_ = 0;
  code_ = Code::kNone;
  wrapped_ = false;
  coded_text_.clear();
  coded_ends_.clear();
  coded_bytes_ = 0;
  has_codes_ = false;
  ready_.clear();
  ends_.clear();
  taken_ = 0;
}

std::size_t MessageText::Add(std::string_view bytes) {
  Reclaim();
  blocked_ = false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t taken = AddText(bytes.substr(done));
    if (blocked_) {
      return done + taken;
    }
    if (taken == 0) {
      if (!Byte(static_cast<unsigned char>(bytes[done]))) {
        return done;
      }
      taken = 1;
    }
    done += taken;
  }
  return done;
}

std::size_t MessageText::AddText(std::string_view bytes) {
  // The common case goes in a line at a time: what stands before a line end is all the line's,
  // and only blanks at the end of what is at hand may be padding.
  std::size_t end = std::min(bytes.find(static_cast<char>(kQwkLineEnd)), bytes.size());
  std::string_view line = bytes.substr(0, end);
  bool first = !line_open_ && blanks_ == 0;
  if (line.find('\0') != std::string_view::npos || (first && !line.empty() && line[0] == 0x01)) {
    return 0;  // a NUL, or a control line: byte by byte
  }
  std::size_t kept = end < bytes.size() ? line.size() : line.find_last_not_of(' ') + 1;
  if (kept > 0) {
    if (!PutBlanks()) {
      blocked_ = true;
      return 0;
    }
    Put(line.substr(0, kept));
  }
  blanks_ += static_cast<std::int64_t>(line.size() - kept);
  if (end == bytes.size()) {
    return end;
  }
  if (!PutBlanks()) {
    blocked_ = true;
    return end;  // the line end comes again
  }
  line_open_ = true;
  EndLine();
  return end + 1;
}

bool MessageText::PutBlanks() {
  static constexpr std::string_view kBlanks = "                                ";
  for (; blanks_ > 0; blanks_ -= std::min<std::int64_t>(blanks_, kBlanks.size())) {
    if (ends_.size() - taken_ >= kReadyLimit) {
      return false;
    }
    Put(kBlanks.substr(0,
                       static_cast<std::size_t>(std::min<std::int64_t>(blanks_, kBlanks.size()))));
  }
  return true;
}

void MessageText::Put(std::string_view run) {
  line_open_ = true;
  while (!run.empty()) {
    if (kludge_line_ != Kludge::kNone) {
      if (kludge_line_ != Kludge::kOther && start_.size() < kQwkValueLimit) {
        start_.append(run.substr(0, kQwkValueLimit - start_.size()));
      }
      return;
    }
    if (!deciding_) {
      if (!utf8_) {
        Glyphs(run);
        return;
      }
      for (char c : run) {
        TextByte(static_cast<unsigned char>(c));
      }
      return;
    }
    std::size_t take = std::min(run.size(), kKludgeStart - start_.size());
    start_.append(run.substr(0, take));
    run.remove_prefix(take);
    if (start_.size() >= kKludgeStart) {
      Decide(false);
    }
  }
}

void MessageText::Reclaim() {
  if (taken_ == ends_.size()) {
    ready_.clear();
    ends_.clear();
    taken_ = 0;
  }
}

void MessageText::Ready(std::string_view line) {
  ready_.append(line);
  ends_.push_back(ready_.size());
}

std::string_view MessageText::NextLine() {
  std::size_t start = taken_ == 0 ? 0 : ends_[taken_ - 1];
  std::size_t end = ends_[taken_++];
  return std::string_view(ready_).substr(start, end - start);
}

bool MessageText::Byte(unsigned char byte) {
  // Blanks and NULs are held back: at the end of the text they are the padding of its block.
  if (byte == ' ' || byte == '\0') {
    ++blanks_;
    return true;
  }
  if (!PutBlanks()) {
    return false;
  }
  if (byte == kQwkLineEnd) {
    line_open_ = true;
    EndLine();
  } else {
    LineByte(byte);
  }
  return true;
}

void MessageText::Finish() {
  Reclaim();
  blanks_ = 0;
  if (line_open_) {
    EndLine();
  }
  at_top_ = false;
}

void MessageText::LineByte(unsigned char byte) {
  if (!line_open_ && byte == 0x01) {
    // A control line of the networks ("^AMSGID: ..."), or text that begins with an attribute
    // code ("^Ah"): its start tells.
    deciding_ = true;
  }
  char c = static_cast<char>(byte);
  Put(std::string_view(&c, 1));
}

void MessageText::Decide(bool at_line_end) {
  deciding_ = false;
  std::string_view start = start_;
  if (IsControlLine(start)) {
    if (!NetworkId(start.substr(1), start)) {
      kludge_line_ = Kludge::kOther;  // never text
      start_.clear();
    }
    return;
  }
  if (at_top_) {
    // "To:", "From:" or "Subject:" with the full value of a header field that is too short.
    for (std::size_t k = 0; k < kKludgeKeys.size(); ++k) {
      std::string_view key = kKludgeKeys[k];
      if (!StartsFolded(start, key) || start.substr(key.size(), 1) != ":") {
        continue;
      }
      std::string_view value = TrimmedView(start.substr(key.size() + 1));
      if (!fields_[k].empty() && StartsFolded(value, fields_[k])) {
        kludge_line_ = static_cast<Kludge>(static_cast<int>(Kludge::kTo) + static_cast<int>(k));
        start_ = std::string(value);
        return;
      }
    }
    // "@VIA:", "@TZ:", "@MSGID:" and the like.
    std::size_t colon = start.find(':');
    if (start.size() > 1 && start[0] == '@' && colon != std::string_view::npos && colon > 1 &&
        std::all_of(
            start.begin() + 1, start.begin() + static_cast<std::ptrdiff_t>(colon),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; })) {
      if (!NetworkId(start.substr(1), start)) {
        kludge_line_ = Kludge::kOther;
        start_.clear();
      }
      return;
    }
    at_top_ = false;
    if (at_line_end && start.empty() && kludge_seen_) {
      kludge_line_ = Kludge::kOther;  // the blank line after the kludges
      return;
    }
  }
  held_.swap(start_);
  start_.clear();
  Put(held_);  // no longer deciding: into the line
}

bool MessageText::NetworkId(std::string_view word, std::string_view start) {
  Kludge kind = word.starts_with("MSGID:")   ? Kludge::kMsgid
                : word.starts_with("REPLY:") ? Kludge::kReply
                                             : Kludge::kNone;
  if (kind == Kludge::kNone) {
    return false;
  }
  kludge_line_ = kind;
  start_ = std::string(TrimmedView(start.substr(start.size() - word.size() + 6)));
  return true;
}

void MessageText::EndLine() {
  if (deciding_) {
    Decide(true);
  }
  if (kludge_line_ != Kludge::kNone) {
    if (kludge_line_ != Kludge::kOther) {
      std::string value = std::string(TrimmedView(start_));
      auto field = static_cast<std::size_t>(kludge_line_) - static_cast<std::size_t>(Kludge::kTo);
      kludge_[field] = utf8_ ? Utf8ToCp437(value) : value;
      kludge_seen_ = true;
    } else if (at_top_) {
      kludge_seen_ = true;
    }
  } else {
    FlushUtf8();
    WrapEnd();
  }
  kludge_line_ = Kludge::kNone;
  start_.clear();
  line_open_ = false;
  deciding_ = at_top_;
  column_ = 0;
  code_ = Code::kNone;
}

void MessageText::TextByte(unsigned char byte) {
  if (!utf8_) {
    KeepCoded(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    Glyph(byte);
    return;
  }
  // UTF-8 sequences are converted whole; a byte that cannot continue one ends it.
  if ((byte & 0xC0) != 0x80) {
    FlushUtf8();
  }
  utf8_pending_ += static_cast<char>(byte);
  auto lead = static_cast<unsigned char>(utf8_pending_[0]);
  std::size_t length = lead < 0xC0 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (utf8_pending_.size() >= length) {
    FlushUtf8();
  }
}

void MessageText::FlushUtf8() {
  if (utf8_pending_.empty()) {
    return;
  }
  converted_.clear();  // both keep their room: no allocation per character
  AppendUtf8AsCp437(utf8_pending_, converted_);
  utf8_pending_.clear();
  KeepCoded(converted_);
  for (char c : converted_) {
    Glyph(static_cast<unsigned char>(c));
  }
}

void MessageText::Glyphs(std::string_view run) {
  KeepCoded(run);
  if (code_ != Code::kNone || HasCodeStart(run)) {
    for (char c : run) {
      Glyph(static_cast<unsigned char>(c));
    }
    return;
  }
  column_ += run.size();
  while (!run.empty()) {
    std::size_t take = std::min(run.size(), kTextWidth + 1 - piece_.size());
    piece_.append(run.substr(0, take));
    run.remove_prefix(take);
    if (piece_.size() > kTextWidth) {
      Wrap();
    }
  }
}

void MessageText::Glyph(unsigned char byte) {
  // What a terminal takes as codes (ANSI sequences, attribute codes) shows nothing; a tab moves
  // to the next multiple of eight columns of what is seen.
  switch (code_) {
    case Code::kEscape:
      code_ = byte == '[' ? Code::kSequence : Code::kNone;
      return;
    case Code::kSequence:
      if (byte >= 0x40 && byte <= 0x7E) {
        code_ = Code::kNone;  // the final byte
      }
      return;
    case Code::kAttribute:
      code_ = Code::kNone;
      return;
    case Code::kNone:
      break;
  }
  if (byte == kEscape) {
    code_ = Code::kEscape;
    has_codes_ = true;
    return;
  }
  if (byte == kAttribute) {
    code_ = Code::kAttribute;
    has_codes_ = true;
    return;
  }
  if (byte == '\t') {
    do {
      Glyph(' ');
    } while (column_ % 8 != 0);
    return;
  }
  ++column_;
  piece_ += static_cast<char>(byte);
  if (piece_.size() > kTextWidth) {
    Wrap();
  }
}

void MessageText::Wrap() {  // One character too many: break at the last blank that leaves the line
                            // within the record, or
  // inside the word when the line has no blank.
  std::size_t cut = kTextWidth;
  std::size_t skip = 0;
  if (piece_[kTextWidth] == ' ') {
    skip = 1;
  } else if (std::size_t blank = piece_.rfind(' ', kTextWidth - 1);
             blank != std::string::npos && blank > 0) {
    cut = blank;
    skip = 1;
  }
  Ready(std::string_view(piece_).substr(0, cut));
  piece_.erase(0, cut + skip);
  wrapped_ = true;
}

void MessageText::WrapEnd() {
  if (coded_bytes_ <= kMostCodedText) {
    coded_bytes_ += 2;  // the line end, as the text is kept
    coded_ends_.push_back(coded_text_.size());
  } else {
    coded_text_.clear();
  }
  if (!piece_.empty() || !wrapped_) {
    Ready(piece_);
  }
  piece_.clear();
  wrapped_ = false;
}

std::vector<std::string> MessageText::TakeCodedLines() {
  std::vector<std::string> lines;
  lines.reserve(coded_ends_.size());
  std::size_t start = 0;
  for (std::size_t end : coded_ends_) {
    lines.emplace_back(coded_text_, start, end - start);
    start = end;
  }
  coded_text_.erase(0, start);  // a line being filled stays
  coded_ends_.clear();
  return lines;
}

void MessageText::KeepCoded(std::string_view bytes) {
  // A text longer than any kept with its codes is kept without: its bytes are not held.
  coded_bytes_ += bytes.size();
  if (coded_bytes_ <= kMostCodedText) {
    coded_text_ += bytes;
  } else if (!coded_ends_.empty() || !coded_text_.empty()) {
    coded_ends_.clear();
    coded_text_.clear();
    coded_text_.shrink_to_fit();
  }
}

void MessageText::AddLine(std::string_view text) {
  Reclaim();
  column_ = 0;  // a line of its own: its tabs count from its start
  code_ = Code::kNone;
  Glyphs(text);
  WrapEnd();
}

ShownFile ShownTextFile(TextIn& in, std::size_t most, int width) {
  // Of a long line the plain text keeps the start; the art takes it whole, as a screen sent
  // without line ends, its rows made by the wrap, is.
  constexpr std::size_t kKept = 64 * 1024;
  ShownFile shown;
  MessageText text("", "", "", false);
  ArtPainter painter(width);
  std::size_t painted = 0;
  bool has_codes = false;
  std::string line;
  TextIn::Piece piece;
  while (shown.lines.size() < most && in.NextPiece(piece)) {
    has_codes = has_codes || HasCodes(piece.text);
    painted += piece.text.size() + (piece.last ? 2 : 0);
    if (painted <= kMostCodedText) {
      painter.Put(piece.text);
    }
    line.append(piece.text.substr(0, kKept - std::min(kKept, line.size())));
    if (!piece.last) {
      continue;
    }
    painter.LineEnd();
    text.AddLine(line);
    line.clear();
    while (text.HasLine() && shown.lines.size() < most) {
      shown.lines.emplace_back(text.NextLine());
    }
  }
  if (has_codes && painted <= kMostCodedText) {
    shown.art = painter.Take();
  }
  return shown;
}

}  // namespace twk
