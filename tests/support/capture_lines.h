// SPDX-License-Identifier: MIT
#pragma once
// The captures the dialer leaves for a system, and the database files their import writes.

#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/system_db.h"
#include "platform/headless/scratch_dir.h"

namespace twk::test {

// The blank line below a captured message's header.
inline const std::string kSeparator = std::string(79, ' ') + "\r\n";

// The 13 lines of a user capture: name, two unused lines, the new-message count, the account
// values and the two dates.
inline std::string UserLines(std::string_view name, std::string_view messages,
                             std::string_view last = "01-05-89",
                             std::string_view latest = "12-25-88",
                             std::string_view last_on = "00:15") {
  std::string out;
  for (std::string_view line :
       {name, std::string_view("unused 2"), std::string_view("unused 3"), messages,
        std::string_view("value 5"), std::string_view("42"), std::string_view("20"), last,
        std::string_view("3"), std::string_view("7"), latest, std::string_view("12:34"), last_on}) {
    out += std::string(line) + "\r\n";
  }
  return out;
}

// The system file the import writes for a user capture of UserLines.
inline std::string SystemLines(std::string_view name, int messages, int lines, int next_file,
                               std::string_view last = "01-05-89",
                               std::string_view latest = "12-25-88",
                               std::string_view last_on = "00:15") {
  std::string out = std::string(name) + "\r\n" + std::string(last) + "\r\n";
  for (int n : {messages, lines, next_file}) {
    out += NumericText(n) + "\r\n";
  }
  return out + "value 5\r\n42\r\n20\r\n3\r\n7\r\n" + std::string(latest) + "\r\n12:34\r\n" +
         std::string(last_on) + "\r\n";
}

// A file capture line in the dialer's columns: name from 1, size 15-21, date 24-31, text from 34.
inline std::string FileLine(std::string name, std::string size, std::string date,
                            std::string text) {
  name.resize(14, ' ');
  size.insert(0, 7 - size.size(), ' ');
  return name + size + "  " + date + "  " + text + "\r\n";
}

inline std::string Files(std::initializer_list<FileRecord> records) {
  std::string out;
  for (const FileRecord& r : records) {
    out += r.Encode();
  }
  return out;
}

inline std::string Texts(std::initializer_list<TextRecord> records) {
  std::string out;
  for (const TextRecord& r : records) {
    out += r.Encode();
  }
  return out;
}

// Three systems' captures: ALPHA announces no messages and has no file capture; bravo is a
// first import with its captures named in lower case; charlie a second import onto a database
// whose files are named in lower case. Beside them a capture whose name is no DOS name.
struct ThreeSystems {
  const std::string old_beta = Fixed("BETA    DAT     10890101old beta", 71) + std::string(57, 'z');
  const std::string old_middle =
      Fixed("MIDDLE  EXE     20890202old middle", 71) + std::string(57, 'y');
  const MessageRecord old_message{"000007", 1, "11-30-88", "Old", "JOHN DOE", "SYSOP"};

  void Write(const ScratchDir& dir) const {
    dir.Write("ALPHA.USR", UserLines("ALPHA", "None"));
    dir.Write("ALPHA.MSG", "Date: 01-01-89\r\n");
    dir.Write("bravo.usr", UserLines("BRAVO BBS", "2", "02-03-89", "01-15-89"));
    dir.Write("bravo.fls", "Files in area 1\r\n" + FileLine("ZETA.ZIP", "100", "01-02-89", "Last") +
                               FileLine("ABC.TXT", "5", "02-03-89", "Short name first") +
                               std::string(20, ' ') + "continued\r\n" + "\r\n" +
                               FileLine("ABCDEF.TXT", "6", "02-03-89", "Longer") +
                               FileLine("ZETA.ZIP", "999", "09-09-99", "Repeated: skipped"));
    dir.Write("bravo.msg",
              "BRAVO banner\r\n"
              "Date: 01-05-89 (10:00)  Number: 000101\r\n"
              "To: " +
                  Fixed("JOHN DOE", 20) +
                  "Refer#: NONE\r\n"
                  "From: " +
                  Fixed("SYSOP", 20) +
                  "Read: NO\r\n"
                  "Subj: " +
                  Fixed("Welcome", 23) + "Status: PUBLIC\r\n" + kSeparator +
                  "Hello John.\r\n\xb0\x01 kept\r\n" +
                  "Date: 01-06-89 (11:00)  Number: 000102\r\n"
                  "To: SYSOP\r\nFrom: JOHN DOE\r\nSubj: Thanks\r\n" +
                  kSeparator);
    dir.Write("charlie.001", SystemLines(" CHARLIE, THE BBS ", 1, 2, 3, "12-01-88"));
    dir.Write("charlie.002", old_beta + old_middle);
    dir.Write("charlie.003", old_message.Encode());
    dir.Write("charlie.004", Texts({{"old 1", 2}, {"old 2", 0}}));
    dir.Write("CHARLIE.USR", UserLines("CHARLIE, THE BBS", "1"));
    dir.Write("CHARLIE.FLS", FileLine("OMEGA.BIN", "3", "01-04-89", "Sorts last") +
                                 FileLine("BETA.DAT", "11", "01-04-89", "Known: skipped") +
                                 FileLine("ALPHA.DOC", "4", "01-04-89", "Sorts first"));
    dir.Write("CHARLIE.MSG", "Date: 01-04-89 Number: 000008\r\n" + kSeparator + "new 1\r\nnew 2 " +
                                 std::string(90, 'x') + "\r\n");
    dir.Write("TOOLONGNAME.USR", UserLines("LONG", "None"));
    dir.Write("twk.dt1", "JOHN\r\nDOE\r\n");
  }
};

}  // namespace twk::test
