// SPDX-License-Identifier: MIT
#pragma once
// The database of one BBS system, four files named by the system key: the system file (.001,
// 13 text lines), the file index (.002, 128-byte records), the message index (.003, 86-byte
// records) and the message text file (.004, 88-byte records). Records are numbered from 1; the
// counts live in the system file; record links are 8-byte little-endian IEEE doubles.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/text_field.h"

namespace twk {

inline constexpr std::size_t kFileRecordLength = 128;
inline constexpr std::size_t kMessageRecordLength = 86;
inline constexpr std::size_t kTextRecordLength = 88;
inline constexpr int kSystemFileLines = 13;
// The characters of a line of message text: the text of a text record, the width the reader
// shows.
inline constexpr std::size_t kTextWidth = 80;

// The names of a system's files: the key followed by ".001" to ".004".
std::string SystemFileName(std::string_view key);
std::string FileIndexName(std::string_view key);
std::string MessageIndexName(std::string_view key);
std::string MessageTextName(std::string_view key);

// A number in the numeric text form: a blank (a minus sign when negative), the digits, a blank.
std::string NumericText(std::int64_t value);
// A record link as stored: the record number as an 8-byte little-endian double.
std::string EncodeLink(std::int64_t record);
// Writes the link of the record number at `out` (8 bytes).
void PutLink(char* out, std::int64_t record);
// The record number a stored link holds; 0 for a link that is not a whole positive number.
std::int64_t DecodeLink(std::string_view bytes);

// The system file, line 1 first. Lines a short file lacks read as empty.
struct SystemFile {
  std::array<std::string, kSystemFileLines> lines;
  // A board's name for the caller, as its packets give it: a line after the thirteen, which
  // readers of the thirteen never reach. Empty, and no line, for a system of captures.
  std::string caller;
  // The board's BBS ID, on the line after that: the name twkdial knows the board by, which its
  // replies go under. Empty, and no line, for a system of captures.
  std::string bbs_id;

  const std::string& Line(int n) const { return lines[static_cast<std::size_t>(n - 1)]; }
  std::string& Line(int n) { return lines[static_cast<std::size_t>(n - 1)]; }
  // The counters of lines 3 to 5, read by lines.
  std::int64_t MessageCount() const { return Counter(3); }
  std::int64_t TextLineCount() const { return Counter(4); }
  std::int64_t NextFileRecord() const { return Counter(5); }
  // A counter line as a whole number: blanks trimmed, as far as it forms a number, else 0.
  std::int64_t Counter(int n) const;
};

SystemFile ReadSystemFile(Dos& dos, std::string_view name);
// The bytes of the system file: the 13 lines, each ended by CR LF.
std::string SystemFileBytes(const SystemFile& file);
// Writes the 13 lines by safe replacement.
void WriteSystemFile(Dos& dos, std::string_view name, const SystemFile& file);
// The same, not yet committed.
SafeFile SystemFileReplacement(Dos& dos, std::string_view name, const SystemFile& file);

// A field of a record: the offset of its first byte and its width.
struct RecordField {
  std::size_t at;
  std::size_t width;
  // The field's bytes in a record, as far as the record holds them.
  constexpr std::string_view In(std::string_view record) const {
    return record.substr(at < record.size() ? at : record.size(), width);
  }
  constexpr std::size_t end() const { return at + width; }
};

// The fields of the three kinds of record, each record its fields end to end. Text fields are
// padded with blanks; links are 8-byte doubles (EncodeLink).
namespace file_record {
inline constexpr RecordField kName{0, 11};  // base name padded to 8, then the extension
inline constexpr RecordField kSize{kName.end(), 7};
inline constexpr RecordField kDate{kSize.end(), 6};  // yymmdd
inline constexpr RecordField kDescription{kDate.end(), 47};
// The bytes that carry data (71); the rest of the record is blank.
inline constexpr std::size_t kDataLength = kDescription.end();
}  // namespace file_record
namespace message_record {
inline constexpr RecordField kNumber{0, 6};
inline constexpr RecordField kTextLink{kNumber.end(), 8};
inline constexpr RecordField kDate{kTextLink.end(), 8};  // mm-dd-yy
inline constexpr RecordField kSubject{kDate.end(), 23};
inline constexpr RecordField kTo{kSubject.end(), 20};
inline constexpr RecordField kFrom{kTo.end(), 20};
}  // namespace message_record
namespace text_record {
inline constexpr RecordField kText{0, kTextWidth};
inline constexpr RecordField kNext{kText.end(), 8};
static_assert(kNext.end() == kTextRecordLength);
}  // namespace text_record
static_assert(file_record::kDataLength <= kFileRecordLength);
static_assert(message_record::kFrom.end() <= kMessageRecordLength);

// One record of the file index.
struct FileRecord {
  std::string name;  // the fields of file_record
  std::string size;
  std::string date;
  std::string description;

  std::string Encode() const;
  static FileRecord Decode(std::string_view record);
};

// One record of the message index.
struct MessageRecord {
  std::string number;  // the fields of message_record
  std::int64_t text_link = 0;
  std::string date;
  std::string subject;
  std::string to;
  std::string from;

  std::string Encode() const;
  static MessageRecord Decode(std::string_view record);
};

// Writes a message index record at `out` (kMessageRecordLength bytes), as Encode does.
void PutMessageRecord(char* out, std::string_view number, std::int64_t text_link,
                      std::string_view date, std::string_view subject, std::string_view to,
                      std::string_view from);
// Writes a message text record at `out` (kTextRecordLength bytes), as Encode does.
void PutTextRecord(char* out, std::string_view text, std::int64_t next);

// One record of the message text file.
struct TextRecord {
  std::string text;  // the fields of text_record
  std::int64_t next = 0;

  std::string Encode() const;
  static TextRecord Decode(std::string_view record);
};

// The numbers of a mm-dd-yy date written in digits (the year's two); nothing for another text.
struct DateDigits {
  int month;
  int day;
  int year;
};
std::optional<DateDigits> DigitsOfDate(std::string_view date);

// A mm-dd-yy date as the yymmdd text it is compared by (characters 7-8, 1-2, 4-5).
std::string YearMonthDay(std::string_view date);

}  // namespace twk
