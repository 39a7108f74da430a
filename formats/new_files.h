// SPDX-License-Identifier: MIT
#pragma once
// A board's list of new files, NEWFILES.DAT of a packet, in the layouts boards write: the
// board's file-listing layout (a heading, area headings, separator lines, sizes such as 27.6K,
// a count line at the end) or the DIR listing of the dialer's file captures. A line is a file
// when it begins with a name and a size follows: an 8.3 name in columns 1-12 (the extension
// right-aligned, "UNP       .C"), or a longer one of any bytes that runs past them; a flag such
// as "+" may stand before the size. Everything else (headings, separators, continuation lines,
// counts, blank lines) adds nothing; an area heading "(L) LIBRARY (D) DIRECTORY" names the area
// of the files below it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/capture.h"
#include "formats/file_details.h"
#include "formats/system_db.h"
#include "platform/text_in.h"

namespace twk {

// A file line of NEWFILES.DAT: the record it becomes and the file's whole name.
struct NewFileLine {
  FileRecord record;
  std::string name;
};

// The file of a line of NEWFILES.DAT when the line is a file. Its record: the name field (an
// 8.3 name as it is; any other cut as the import cuts a capture's names, FileNameOf, and then
// the description begins with the whole name and a blank), its size in bytes (a size with K, M
// or G is that many times 1024, 1024² or 1024³, rounded), the line's own date (mm/dd/yy or
// mm-dd-yy) or else `packet_date` (mm-dd-yy), and the description.
std::optional<NewFileLine> NewFileLineOf(std::string_view line, std::string_view packet_date);
// The record alone.
std::optional<FileRecord> NewFileOf(std::string_view line, std::string_view packet_date);

// The lines of NEWFILES.DAT, read once from start to end, as the import takes a listing: every
// file line comes with its name field, its record, its area and (where the name field is not
// the name) its whole name; a line of any length streams past.
class NewFilesList {
 public:
  // The distinct areas a listing's files are kept with; the files of any more have none.
  static constexpr std::size_t kMaxAreas = 65535;

  // `packet_date` (mm-dd-yy) is the date of a file line without its own.
  NewFilesList(TextIn in, std::string_view packet_date);

  // The next line; false at the end. Only file lines are counted.
  bool Next(FileCaptureLine& line);
  const std::string& name() const { return in_.name(); }
  // The areas of the headings read so far, area n (FileCaptureLine::area) at index n - 1.
  const std::vector<FileArea>& areas() const { return areas_; }
  std::vector<FileArea> TakeAreas() { return std::move(areas_); }

 private:
  void TakeArea(FileArea area);

  TextIn in_;
  std::string packet_yymmdd_;
  std::vector<FileArea> areas_;
  std::unordered_map<std::string, std::uint32_t> area_numbers_;  // heading to area
  std::uint32_t area_ = 0;                                       // of the heading read last
};

}  // namespace twk
