// SPDX-License-Identifier: MIT
#pragma once
// The three captures the dialer leaves per system, named by the system key: the user capture
// (.USR, 13 lines of account values), the file capture (.FLS, one line per file offered, mixed
// with headings and continuation lines) and the message capture (.MSG, headers and text lines).
// Every reader takes its capture line by line; none holds a capture whole, nor a whole line: only
// the characters a record keeps are held, however long a line is.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/message_source.h"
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
// The same from a capture open already, which is left after its 13th line.
UserCapture ReadUserCapture(TextIn& in);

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

// The characters of a file line that its record's size, date and description come from.
inline constexpr std::size_t kFileLineKept = 80;
inline constexpr std::size_t kFileNameLength = file_record::kName.width;

// Writes the file record of a file line at `out` (kFileRecordLength bytes), as
// FileRecordOf(line).Encode() does, with the name field given; the line needs only its first
// kFileLineKept characters.
void PutFileRecordOf(char* out, std::string_view name, std::string_view line);

// One line of a file capture, as the import takes it.
struct FileCaptureLine {
  bool counted = false;                          // IsCountedLine
  bool file_line = false;                        // IsFileLine
  std::array<char, kFileNameLength> name{};      // FileNameOf, for a file line
  std::int64_t offset = 0;                       // where the line begins in the capture
  std::array<char, kFileRecordLength> record{};  // FileRecordOf, for a file line
  // Of a file line of a board's listing: its area (from 1; 0 for none), and its whole name where
  // the name field does not say it. A capture's lines have neither.
  std::uint32_t area = 0;
  std::string whole_name;

  std::string_view Name() const { return {name.data(), name.size()}; }
};

// The lines of a file capture, read once from start to end. A line of any length streams past:
// only its first characters and its first dot count; a file line comes with its record.
class FileCapture {
 public:
  explicit FileCapture(TextIn in) : in_(std::move(in)) {}

  // The next line; false at the end of the capture.
  bool Next(FileCaptureLine& line);
  // Writes the record of the file line that begins at `offset`, with its name field, at `out`
  // (kFileRecordLength bytes). It reads by position, so for a capture that is a file (not a
  // stream in memory) several threads may call it at once.
  void PutRecordAt(char* out, std::int64_t offset, std::string_view name) const;
  const std::string& name() const { return in_.name(); }
  // The capture's size and digest, read through once (TextIn::Finish), and which file it was.
  Fingerprint Finish() { return in_.Finish(); }
  const std::optional<FileIdentity>& identity() const { return in_.identity(); }

 private:
  void TakeLongLine(TextIn::Piece piece, FileCaptureLine& line);

  TextIn in_;
};

// The header block of a message: the header lines joined end to end. Each field is the fixed
// number of characters right after the first occurrence of its keyword (6 after "Number: ", 8
// after "Date: ", 20 after "To: " and "From: ", 23 after "Subj: "); a missing keyword gives
// the characters from the position equal to the keyword's length (counted from 1). Only what the
// fields need is kept, whatever the length of the block.
class HeaderBlock {
 public:
  // Takes the next line of the block, or the next piece of one: the block is the lines joined
  // end to end, so a long line may come in pieces.
  void Append(std::string_view line);
  MessageHeader Fields() const;
  // The same into `header`, whose strings keep their room.
  void FieldsInto(MessageHeader& header) const;
  // Makes the block empty again, keeping the room of its strings.
  void Clear();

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
// answers its fields, NextText answers the text lines of that message one by one. A line of any
// length streams past; only what a record keeps is held.
class MessageCapture {
 public:
  explicit MessageCapture(TextIn in) : in_(std::move(in)) {}

  // The next message's header, or nothing when the capture holds no further message. Lines
  // before the first header are skipped; a header runs to the line of 79 blanks or to the end.
  std::optional<MessageHeader> NextMessage();
  // The same into `header`; false when the capture holds no further message.
  bool NextMessage(MessageHeader& header);
  // The next text line of the current message, cut to kTextWidth characters (valid until the
  // next call), or nothing when the message is over: at the next line holding "Date: " (which
  // begins the next header) or at the end.
  std::optional<std::string_view> NextText();
  // The capture's size and digest, read through once (TextIn::Finish), and which file it was.
  Fingerprint Finish() { return in_.Finish(); }
  const std::optional<FileIdentity>& identity() const { return in_.identity(); }

 private:
  enum class Scan { kFirstHeader, kHeader, kText };
  // Reads one line for what is being looked for; false at the end of the capture. Sets
  // begins_header_ (kFirstHeader, kText) or separator_ (kHeader) and, in kText, text_. A line
  // that begins a header, and every header line but the separator, goes into block_.
  bool ReadLine(Scan scan);
  void ReadLongLine(Scan scan, TextIn::Piece piece);

  TextIn in_;
  bool started_ = false;      // the first header has been found
  bool in_text_ = false;      // text lines of the current message may follow
  bool next_header_ = false;  // a line holding "Date: " ended the last message; block_ has it
  bool begins_header_ = false;
  bool separator_ = false;
  std::string_view text_;                     // the kept characters of the text line just read
  std::array<char, kTextWidth> long_text_{};  // text_ of a line that came in pieces
  HeaderBlock block_;
};

// True when the line begins a later header; the first header may begin at any of the keywords.
bool BeginsHeader(std::string_view line);
bool BeginsFirstHeader(std::string_view line);

}  // namespace twk
