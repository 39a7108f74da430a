// SPDX-License-Identifier: MIT
#pragma once
// Small system databases for the tests of the Viewer's views, in-process and in a terminal,
// written with the database's own encoders.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/message_details.h"
#include "formats/system_db.h"
#include "platform/dos_files.h"

namespace twk::test {

struct FixtureMessage {
  std::string number = "1";
  std::string date = "01-15-89";
  std::string subject = "Hello";
  std::string to = "JOHN DOE";
  std::string from = "SYSOP";
  std::vector<std::string> text = {"Text line"};
  // What a packet board keeps of it beyond the records (KEY.005, KEY.006), if anything.
  std::optional<MessageDetails> details = std::nullopt;
};

struct FixtureSystem {
  std::string name = "ALPHANET BBS";  // the key is its first eight characters
  std::string last_connect = "01-15-89";
  std::vector<FileRecord> files;
  bool file_index = true;  // false: no .002 and 0 in line 5
  std::vector<FixtureMessage> messages;
  std::string caller;  // a board of packets: its name for the caller; empty for captures
  std::string key() const { return name.substr(0, 8); }
};

// "NAMEnnnn" files dated yymmdd, described "File n".
inline std::vector<FileRecord> NumberedFiles(int count, std::string date = "890115") {
  std::vector<FileRecord> files;
  for (int n = 1; n <= count; ++n) {
    char name[24];
    std::snprintf(name, sizeof name, "FILE%04dZIP", n);
    files.push_back({name, std::to_string(n * 100), date, "File " + std::to_string(n)});
  }
  return files;
}

inline std::vector<FixtureMessage> NumberedMessages(int count) {
  std::vector<FixtureMessage> messages;
  for (int n = 1; n <= count; ++n) {
    FixtureMessage m;
    m.number = std::to_string(n);
    m.subject = "Subject " + std::to_string(n);
    messages.push_back(m);
  }
  return messages;
}

// Writes the system's files: the system file, and the file index and message files it has.
inline void WriteSystem(Dos& dos, const FixtureSystem& s) {
  std::string key = s.key();
  SystemFile file;
  std::int64_t text_lines = 0;
  if (!s.messages.empty()) {
    RecordFile index = dos.OpenRecords(MessageIndexName(key), kMessageRecordLength);
    RecordFile text = dos.OpenRecords(MessageTextName(key), kTextRecordLength);
    std::int64_t n = 0;
    for (const FixtureMessage& m : s.messages) {
      index.Put(++n,
                MessageRecord{m.number, text_lines + 1, m.date, m.subject, m.to, m.from}.Encode());
      for (std::size_t i = 0; i < m.text.size(); ++i) {
        ++text_lines;
        text.Put(text_lines,
                 TextRecord{m.text[i], i + 1 < m.text.size() ? text_lines + 1 : 0}.Encode());
      }
    }
  }
  if (std::any_of(s.messages.begin(), s.messages.end(),
                  [](const FixtureMessage& m) { return m.details.has_value(); })) {
    RecordFile records = dos.OpenRecords(MessageDetailsName(key), kMessageDetailsLength);
    RecordFile values = dos.OpenRecords(MessageDetailsTextName(key), 1);
    MessageDetailsWriter details(records, values, 0);
    for (const FixtureMessage& m : s.messages) {
      if (m.details) {
        details.Add(*m.details);
      } else {
        details.AddNone();
      }
    }
    details.Flush();
  }
  if (s.file_index) {
    RecordFile index = dos.OpenRecords(FileIndexName(key), kFileRecordLength);
    std::int64_t n = 0;
    for (const FileRecord& f : s.files) {
      index.Put(++n, f.Encode());
    }
  }
  file.lines = {s.name,
                s.last_connect,
                NumericText(static_cast<std::int64_t>(s.messages.size())),
                NumericText(text_lines),
                NumericText(s.file_index ? static_cast<std::int64_t>(s.files.size()) + 1 : 0),
                "fifth line",
                "42",
                "20",
                "3",
                "5",
                "01-10-89",
                "12:34",
                "45 min"};
  file.caller = s.caller;
  WriteSystemFile(dos, SystemFileName(key), file);
}

}  // namespace twk::test
