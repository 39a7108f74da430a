// SPDX-License-Identifier: MIT
#include "formats/capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "platform/text_field.h"
#include "platform/val.h"

namespace twk {

namespace {

struct Keyword {
  std::string_view text;
  std::size_t width;
};

// In the order of MessageHeader's fields, each as wide as the message record's field it fills.
constexpr std::array<Keyword, 5> kKeywords = {{
    {"Number: ", message_record::kNumber.width},
    {"Date: ", message_record::kDate.width},
    {"To: ", message_record::kTo.width},
    {"From: ", message_record::kFrom.width},
    {"Subj: ", message_record::kSubject.width},
}};

// Enough of the block's start for every missing keyword's field, and of its end for a keyword
// that begins on one line and ends on the next.
constexpr std::size_t kHeadLength = 32;
constexpr std::size_t kTailLength = 7;

const std::string kSeparator(79, ' ');

// Characters from position `from` (counted from 1), at most `count` of them.
bool Contains(std::string_view line, std::string_view keyword) {
  return line.find(keyword) != std::string_view::npos;
}

}  // namespace

UserCapture ReadUserCapture(Dos& dos, std::string_view name) {
  TextIn in = dos.OpenInput(name);
  return ReadUserCapture(in);
}

UserCapture ReadUserCapture(TextIn& in) {
  UserCapture capture;
  while (capture.lines.size() < kUserCaptureLines) {
    auto line = in.NextLine();
    if (!line) {
      break;
    }
    capture.lines.push_back(std::move(*line));
  }
  return capture;
}

std::int64_t NewMessageCount(std::string_view line) {
  if (line == "None") {
    return 0;
  }
  double value = std::trunc(Val(line));
  constexpr double kLimit = 9.0e15;
  if (!(value == value)) {
    return 0;
  }
  return static_cast<std::int64_t>(std::clamp(value, -kLimit, kLimit));
}

bool IsCountedLine(std::string_view line) {
  return !line.empty() && line != " ";
}

bool IsFileLine(std::string_view line) {
  return IsCountedLine(line) && !(line.size() >= 20 && line.find_first_not_of(' ') >= 20);
}

namespace {

// The name field of a file line: the base name up to the first dot (or 7 characters when there is
// none), cut or padded to 8, then the 3 characters after the dot (column 9 on when there is none).
void PutNameOf(char* out, std::string_view line) {
  std::size_t dot = line.find('.');
  std::size_t base = dot == std::string_view::npos ? 7 : dot;
  PutFixed(out, line.substr(0, base), 8);
  PutFixed(out + 8, Mid(line, base + 2, 3), 3);
}

// Whether any of the keywords occurs in a line that comes in pieces.
class KeywordSearch {
 public:
  explicit KeywordSearch(std::span<const std::string_view> keywords) : keywords_(keywords) {}

  void Feed(std::string_view piece) {
    if (found_) {
      return;
    }
    // A keyword may begin at the end of the last piece and run into this one.
    std::string edge = carry_ + std::string(piece.substr(0, kTailLength));
    for (std::string_view keyword : keywords_) {
      found_ = found_ || edge.find(keyword) != std::string::npos ||
               piece.find(keyword) != std::string_view::npos;
    }
    carry_ = piece.size() >= kTailLength
                 ? std::string(piece.substr(piece.size() - kTailLength))
                 : edge.substr(edge.size() - std::min(edge.size(), kTailLength));
  }
  bool found() const { return found_; }

 private:
  std::span<const std::string_view> keywords_;
  std::string carry_;
  bool found_ = false;
};

constexpr std::array<std::string_view, 1> kHeaderKeywords = {"Date: "};
constexpr std::array<std::string_view, 4> kFirstHeaderKeywords = {
    "Date: ", "From: ", "Number: ", "Subj: "};

}  // namespace

std::string FileNameOf(std::string_view line) {
  std::string name(kFileNameLength, ' ');
  PutNameOf(name.data(), line);
  return name;
}

FileRecord FileRecordOf(std::string_view line) {
  FileRecord record;
  record.name = FileNameOf(line);
  record.size = Fixed(Mid(line, 15, 7), 7);
  record.date = Fixed(
      std::string(Mid(line, 30, 2)) + std::string(Mid(line, 24, 2)) + std::string(Mid(line, 27, 2)),
      6);
  record.description = Fixed(Mid(line, 34, std::string_view::npos), 47);
  return record;
}

void PutFileRecordOf(char* out, std::string_view name, std::string_view line) {
  using namespace file_record;
  PutFixed(out + kName.at, name, kName.width);
  PutFixed(out + kSize.at, Mid(line, 15, 7), kSize.width);
  // The date's parts follow each other, then blanks fill what short parts left.
  std::size_t at = kDate.at;
  for (std::size_t column : {30, 24, 27}) {
    std::string_view part = Mid(line, column, 2);
    std::copy_n(part.data(), part.size(), out + at);
    at += part.size();
  }
  std::fill(out + at, out + kDate.end(), ' ');
  PutFixed(out + kDescription.at, Mid(line, 34, std::string_view::npos), kDescription.width);
  std::fill(out + kDataLength, out + kFileRecordLength, ' ');
}

bool FileCapture::Next(FileCaptureLine& line) {
  TextIn::Piece piece;
  if (!in_.NextPiece(piece)) {
    return false;
  }
  line.offset = piece.offset;
  if (!piece.last) {
    TakeLongLine(piece, line);
    return true;
  }
  line.counted = IsCountedLine(piece.text);
  line.file_line = IsFileLine(piece.text);
  if (line.file_line) {
    PutNameOf(line.name.data(), piece.text);
    PutFileRecordOf(line.record.data(), line.Name(), piece.text);
  }
  return true;
}

void FileCapture::TakeLongLine(TextIn::Piece piece, FileCaptureLine& line) {
  // The first piece fills the read block: it holds every column but perhaps the first dot.
  std::string_view first = piece.text;
  line.counted = true;
  line.file_line = IsFileLine(first);
  std::array<char, kFileNameLength> start{};
  std::memcpy(start.data(), first.data(), start.size());
  std::array<char, kFileLineKept> head{};  // what the record's fields come from
  std::memcpy(head.data(), first.data(), head.size());
  std::size_t dot = first.find('.');
  std::array<char, 3> extension{};
  std::size_t taken = 0;
  auto take = [&](std::string_view text) {
    for (; taken < extension.size() && !text.empty(); text.remove_prefix(1)) {
      extension[taken++] = text.front();
    }
  };
  std::size_t base = dot;
  if (dot != std::string_view::npos) {
    take(first.substr(dot + 1));
  }
  while (!piece.last && in_.NextPiece(piece)) {
    if (base == std::string_view::npos) {
      std::size_t at = piece.text.find('.');
      if (at != std::string_view::npos) {
        base = start.size();  // far beyond the 8 characters kept
        take(piece.text.substr(at + 1));
      }
    } else {
      take(piece.text);
    }
  }
  if (!line.file_line) {
    return;
  }
  std::string_view kept(start.data(), start.size());
  if (base == std::string_view::npos) {
    PutNameOf(line.name.data(), kept);  // no dot at all: the columns are in the first piece
  } else {
    PutFixed(line.name.data(), kept.substr(0, base), 8);
    PutFixed(line.name.data() + 8, std::string_view(extension.data(), taken), 3);
  }
  PutFileRecordOf(line.record.data(), line.Name(), std::string_view(head.data(), head.size()));
}

void FileCapture::PutRecordAt(char* out, std::int64_t offset, std::string_view name) const {
  std::array<char, kFileLineKept> head;
  PutFileRecordOf(out, name, in_.LineStartAt(offset, head));
}

void HeaderBlock::Append(std::string_view line) {
  // Fields found earlier take their missing characters from the start of the new line.
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    Found& f = found_[i];
    if (f.found && f.value.size() < kKeywords[i].width) {
      f.value += line.substr(0, kKeywords[i].width - f.value.size());
    }
  }
  // The keywords not yet found: one that begins in the end of the block so far and runs into the
  // new line, else one in the new line. A keyword wholly inside the old end was found before.
  std::string edge = tail_ + std::string(line.substr(0, kTailLength));
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    Found& f = found_[i];
    if (f.found) {
      continue;
    }
    std::string_view keyword = kKeywords[i].text;
    std::size_t at = edge.find(keyword);
    if (at != std::string::npos && at < tail_.size()) {
      at = at + keyword.size() - tail_.size();
    } else if ((at = line.find(keyword)) != std::string_view::npos) {
      at += keyword.size();
    } else {
      continue;
    }
    f.found = true;
    f.value.assign(line.substr(std::min(at, line.size()), kKeywords[i].width));
  }
  if (head_.size() < kHeadLength) {
    head_ += line.substr(0, kHeadLength - head_.size());
  }
  if (line.size() >= kTailLength) {
    tail_.assign(line.substr(line.size() - kTailLength));
  } else {
    tail_ = edge.substr(edge.size() - std::min(edge.size(), kTailLength));
  }
}

MessageHeader HeaderBlock::Fields() const {
  MessageHeader header;
  FieldsInto(header);
  return header;
}

void HeaderBlock::FieldsInto(MessageHeader& header) const {
  std::string* values[] = {&header.number, &header.date, &header.to, &header.from, &header.subject};
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    if (found_[i].found) {
      values[i]->assign(found_[i].value);
    } else {
      values[i]->assign(Mid(head_, kKeywords[i].text.size(), kKeywords[i].width));
    }
  }
}

void HeaderBlock::Clear() {
  for (Found& f : found_) {
    f.found = false;
    f.value.clear();
  }
  head_.clear();
  tail_.clear();
}

bool BeginsHeader(std::string_view line) {
  return Contains(line, "Date: ");
}

bool BeginsFirstHeader(std::string_view line) {
  return Contains(line, "Date: ") || Contains(line, "From: ") || Contains(line, "Number: ") ||
         Contains(line, "Subj: ");
}

std::optional<MessageHeader> MessageCapture::NextMessage() {
  MessageHeader header;
  if (!NextMessage(header)) {
    return std::nullopt;
  }
  return header;
}

bool MessageCapture::NextMessage(MessageHeader& header) {
  // Text lines the caller left unread belong to the current message.
  while (in_text_ && NextText()) {
  }
  if (!next_header_) {
    if (started_) {
      return false;  // the last message ended with the capture
    }
    do {
      if (!ReadLine(Scan::kFirstHeader)) {
        return false;
      }
    } while (!begins_header_);
  }
  next_header_ = false;
  started_ = true;
  while (ReadLine(Scan::kHeader) && !separator_) {
  }
  in_text_ = true;
  block_.FieldsInto(header);
  return true;
}

std::optional<std::string_view> MessageCapture::NextText() {
  if (!in_text_) {
    return std::nullopt;
  }
  if (!ReadLine(Scan::kText)) {
    in_text_ = false;
    return std::nullopt;
  }
  if (begins_header_) {
    in_text_ = false;
    next_header_ = true;
    return std::nullopt;
  }
  return text_;
}

bool MessageCapture::ReadLine(Scan scan) {
  TextIn::Piece piece;
  if (!in_.NextPiece(piece)) {
    return false;
  }
  if (!piece.last) {
    ReadLongLine(scan, piece);
    return true;
  }
  std::string_view line = piece.text;
  if (scan == Scan::kHeader) {
    separator_ = line == kSeparator;
    if (!separator_) {
      block_.Append(line);
    }
    return true;
  }
  begins_header_ = scan == Scan::kText ? BeginsHeader(line) : BeginsFirstHeader(line);
  if (begins_header_) {
    block_.Clear();
    block_.Append(line);
  }
  text_ = line.substr(0, kTextWidth);
  return true;
}

void MessageCapture::ReadLongLine(Scan scan, TextIn::Piece piece) {
  if (scan == Scan::kHeader) {
    separator_ = false;  // far longer than the separator
    block_.Append(piece.text);
    while (!piece.last && in_.NextPiece(piece)) {
      block_.Append(piece.text);
    }
    return;
  }
  // Whether the line begins a header is known only at its end: until then it goes into a block
  // of its own, and only the characters a text record keeps are held.
  std::size_t kept = std::min(piece.text.size(), long_text_.size());
  std::copy_n(piece.text.data(), kept, long_text_.data());
  text_ = std::string_view(long_text_.data(), kept);
  KeywordSearch search(scan == Scan::kText
                           ? std::span<const std::string_view>(kHeaderKeywords)
                           : std::span<const std::string_view>(kFirstHeaderKeywords));
  HeaderBlock line_block;
  for (bool more = true; more; more = !piece.last && in_.NextPiece(piece)) {
    search.Feed(piece.text);
    line_block.Append(piece.text);
  }
  begins_header_ = search.found();
  if (begins_header_) {
    block_ = std::move(line_block);
  }
}

}  // namespace twk
