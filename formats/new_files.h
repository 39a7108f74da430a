// SPDX-License-Identifier: MIT
#pragma once
// A board's list of new files, NEWFILES.DAT of a packet, in the layouts boards write: the
// board's file-listing layout (a heading, area headings, separator lines, sizes such as 27.6K,
// a count line at the end) or the DIR listing of the dialer's file captures. A line is a file
// when it starts with an 8.3 name in columns 1-12 followed by a size; everything else (headings,
// separators, continuation lines, counts, blank lines) adds nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/capture.h"
#include "formats/system_db.h"
#include "platform/text_in.h"

namespace twk {

// The record of a line of NEWFILES.DAT when the line is a file: its 8.3 name, its size in bytes
// (a size with K, M or G is that many times 1024, 1024² or 1024³, rounded), the line's own date
// (mm/dd/yy or mm-dd-yy) or else `packet_date` (mm-dd-yy), and the description.
std::optional<FileRecord> NewFileOf(std::string_view line, std::string_view packet_date);

// The lines of NEWFILES.DAT, read once from start to end, as the import takes a listing: every
// file line comes with its name field and its record; a line of any length streams past.
class NewFilesList {
 public:
  NewFilesList(TextIn in, std::string packet_date)
      : in_(std::move(in)), packet_date_(std::move(packet_date)) {}

  // The next line; false at the end. Only file lines are counted.
  bool Next(FileCaptureLine& line);
  const std::string& name() const { return in_.name(); }

 private:
  TextIn in_;
  std::string packet_date_;
};

}  // namespace twk
