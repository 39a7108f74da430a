// SPDX-License-Identifier: MIT
#pragma once
// What one system's import has read and is about to store.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/file_details.h"
#include "platform/dos_files.h"

namespace twk {

struct SystemImport {
  std::string key;
  std::int64_t message_count = 0;
  std::int64_t text_line_count = 0;
  std::int64_t next_file_record = 0;
  std::int64_t files_before = 0;                  // the file records before the import
  std::int64_t messages_before = 0;               // the message counter before the import
  std::optional<SafeFile> file_index;             // the new index, put in place after the messages
  std::optional<FileDetailsWriter> file_details;  // a board's, put in place with the index
  std::optional<SafeFile> board_file;  // a packet board's KEY.BRD, put in place beside it
  // The message files the import appended to, for the commit to put on the disk (of the
  // messages' writer, which lives until the commit is over).
  std::vector<DiskSync> appended;
  bool file_capture_read = false;
  bool message_capture_read = false;
  bool committed = false;  // the new system file is in place
};

}  // namespace twk
