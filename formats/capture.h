// SPDX-License-Identifier: MIT
#pragma once
// The three captures the dialer leaves per system, named by the system key: the user capture
// (.USR, 13 lines of account values), the file capture (.FLS, one line per file offered, mixed
// with headings and continuation lines) and the message capture (.MSG, headers and text lines).
// Every reader takes its capture line by line; none holds a capture whole.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/system_db.h"
#include "platform/dos_files.h"

namespace twk {

inline constexpr int kUserCaptureLines = 13;

// The first 13 lines of a user capture (fewer when the capture is shorter).
struct UserCapture {
  std::vector<std::string> lines;

  bool Complete() const { return lines.size() == kUserCaptureLines; }
  const std::string& Line(int n) const { return lines[static_cast<std::size_t>(n - 1)]; }
  std::string& Line(int n) { return lines[static_cast<std::size_t>(n - 1)]; }
};

UserCapture ReadUserCapture(Dos& dos, std::string_view name);

// The new-message count of user capture line 4: "None" is 0, anything else its numeric value
// (0 when it does not begin, after blanks, with a number).
std::int64_t NewMessageCount(std::string_view line);

// A file capture line that counts towards the new files found: neither empty nor one blank.
bool IsCountedLine(std::string_view line);
// A counted line that is not a continuation line (those begin with 20 blanks).
bool IsFileLine(std::string_view line);
// The 11-character name field of a file line: the base name up to the line's first dot, cut or
// padded to 8, then the 3 characters after that dot (a line without a dot takes column 8 as its
// dot), padded with blanks.
std::string FileNameOf(std::string_view line);
// The file record a file line becomes.
FileRecord FileRecordOf(std::string_view line);

// The header fields of one captured message; the text link is left to the writer.
struct MessageHeader {
  std::string number;   // 6 characters after "Number: "
  std::string date;     // 8 after "Date: "
  std::string to;       // 20 after "To: "
  std::string from;     // 20 after "From: "
  std::string subject;  // 23 after "Subj: "
};

// The header block of a message: the header lines joined end to end. Each field is the fixed
// number of characters right after the first occurrence of its keyword; a missing keyword gives
// the characters from the position equal to the keyword's length (counted from 1). Only what the
// fields need is kept, whatever the length of the block.
class HeaderBlock {
 public:
  void Append(std::string_view line);
  MessageHeader Fields() const;

 private:
  struct Found {
    bool found = false;
    std::string value;
  };
  std::string head_;  // the block's first characters
  std::string tail_;  // its last characters, for a keyword across two lines
  std::array<Found, 5> found_{};
};

// The messages of a message capture, one at a time: NextMessage moves to the next header and
// answers its fields, NextText answers the text lines of that message one by one.
class MessageCapture {
 public:
  explicit MessageCapture(TextIn in) : in_(std::move(in)) {}

  // The next message's header, or nothing when the capture holds no further message. Lines
  // before the first header are skipped; a header runs to the line of 79 blanks or to the end.
  std::optional<MessageHeader> NextMessage();
  // The next text line of the current message (whole, as captured), or nothing when the message
  // is over: at the next line holding "Date: " (which begins the next header) or at the end.
  std::optional<std::string> NextText();

 private:
  TextIn in_;
  bool started_ = false;               // the first header has been found
  bool in_text_ = false;               // text lines of the current message may follow
  std::optional<std::string> header_;  // a line holding "Date: " that ended the last message
};

// True when the line begins a later header; the first header may begin at any of the keywords.
bool BeginsHeader(std::string_view line);
bool BeginsFirstHeader(std::string_view line);

}  // namespace twk
