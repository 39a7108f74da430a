// SPDX-License-Identifier: MIT
#include "formats/capture.h"

#include <algorithm>
#include <cmath>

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

std::string FileNameOf(std::string_view line) {
  std::size_t dot = line.find('.');
  std::size_t p = dot == std::string_view::npos ? 8 : dot + 1;
  return Fixed(Fixed(line.substr(0, p - 1), 8) + std::string(Mid(line, p + 1, 3)),
               file_record::kName.width);
}

FileRecord FileRecordOf(std::string_view line) {
  FileRecord record;
  record.name = FileNameOf(line);
  record.size = Fixed(Mid(line, 15, 7), file_record::kSize.width);
  record.date = Fixed(
      std::string(Mid(line, 30, 2)) + std::string(Mid(line, 24, 2)) + std::string(Mid(line, 27, 2)),
      file_record::kDate.width);
  record.description =
      Fixed(Mid(line, 34, std::string_view::npos), file_record::kDescription.width);
  return record;
}

void HeaderBlock::Append(std::string_view line) {
  // Fields found earlier take their missing characters from the start of the new line.
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    Found& f = found_[i];
    if (f.found && f.value.size() < kKeywords[i].width) {
      f.value += line.substr(0, kKeywords[i].width - f.value.size());
    }
  }
  // The end of the block so far and the new line, searched for the keywords not yet found: a
  // keyword wholly inside the old end would have been found before.
  std::string text = tail_ + std::string(line);
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    Found& f = found_[i];
    if (f.found) {
      continue;
    }
    std::size_t at = text.find(kKeywords[i].text);
    if (at != std::string::npos) {
      f.found = true;
      f.value = text.substr(at + kKeywords[i].text.size(), kKeywords[i].width);
    }
  }
  if (head_.size() < kHeadLength) {
    head_ += line.substr(0, kHeadLength - head_.size());
  }
  tail_ = text.substr(text.size() - std::min(text.size(), kTailLength));
}

MessageHeader HeaderBlock::Fields() const {
  std::array<std::string, 5> values;
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    values[i] = found_[i].found
                    ? found_[i].value
                    : std::string(Mid(head_, kKeywords[i].text.size(), kKeywords[i].width));
  }
  return {values[0], values[1], values[2], values[3], values[4]};
}

bool BeginsHeader(std::string_view line) {
  return Contains(line, "Date: ");
}

bool BeginsFirstHeader(std::string_view line) {
  return Contains(line, "Date: ") || Contains(line, "From: ") || Contains(line, "Number: ") ||
         Contains(line, "Subj: ");
}

std::optional<MessageHeader> MessageCapture::NextMessage() {
  // Text lines the caller left unread belong to the current message.
  while (in_text_ && NextText()) {
  }
  std::optional<std::string> first = std::move(header_);
  header_.reset();
  if (!first) {
    if (started_) {
      return std::nullopt;  // the last message ended with the capture
    }
    while (auto line = in_.NextLine()) {
      if (BeginsFirstHeader(*line)) {
        first = std::move(line);
        break;
      }
    }
    if (!first) {
      return std::nullopt;
    }
  }
  started_ = true;
  HeaderBlock block;
  block.Append(*first);
  while (auto line = in_.NextLine()) {
    if (*line == kSeparator) {
      break;
    }
    block.Append(*line);
  }
  in_text_ = true;
  return block.Fields();
}

std::optional<std::string> MessageCapture::NextText() {
  if (!in_text_) {
    return std::nullopt;
  }
  auto line = in_.NextLine();
  if (!line || BeginsHeader(*line)) {
    in_text_ = false;
    header_ = std::move(line);
    return std::nullopt;
  }
  return line;
}

}  // namespace twk
