// SPDX-License-Identifier: MIT
#pragma once
// The tests of the system list, the menu and its views: the user, the systems (see
// tests/support/system_fixture.h) and a run of the whole Viewer up to where its key script ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/viewer.h"
#include "tests/support/screen_text.h"
#include "tests/support/system_fixture.h"
#include "tests/support/test_pc.h"

namespace twk::test {

// The colour of the status line below a view, row 25.
inline std::uint8_t StatusColour() {
  return Attr(14, 0);
}

// Message n of a packet board in conference 1 (its first line "Conf: Lighthouse (1)"), with
// its details: Message-ID <n@board>, the In-Reply-To and the number it answers.
inline FixtureMessage BoardMessage(int n, const std::string& reply_to = "",
                                   std::int64_t answers = 0) {
  FixtureMessage m;
  m.number = std::to_string(n);
  m.subject = "Subject " + std::to_string(n);
  m.text = {"Conf: Lighthouse (1)", "Text of " + std::to_string(n)};
  MessageDetails d;
  d.number = n;
  d.conference = 1;
  d.answers = answers;
  d.message_id = "<" + std::to_string(n) + "@board>";
  d.in_reply_to = reply_to;
  m.details = d;
  return m;
}

// The user is JOHN DOE.
inline void WriteUser(const TestPc& t) {
  t.dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n");
}

// The entry line of message n of NumberedMessages as options 3 to 6 show it (its number is
// short enough to look the same stored and trimmed).
inline std::string MessageEntryLine(int n) {
  std::string number = std::to_string(n);
  std::string subject = "Subject " + number;
  return " " + number + std::string(7 - number.size(), ' ') + "SYSOP" + std::string(15, ' ') +
         "JOHN DOE" + std::string(12, ' ') + subject + std::string(24 - subject.size(), ' ') +
         "01/15 ";
}

// Runs the Viewer until its key script is used up; the screen stays as it was then.
inline void RunUntilScriptEnds(TestPc& t, std::string_view keys) {
  t.keys.Type(keys);
  EXPECT_THROW(RunViewer(t.pc), ScriptExhausted);
}

// The keys, `times` times over.
inline std::string Repeat(std::string_view keys, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += keys;
  }
  return out;
}

// Text lines "Line 1" to "Line `count`".
inline std::vector<std::string> TextLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    lines.push_back("Line " + std::to_string(n));
  }
  return lines;
}

// The user and the system written, then the Viewer run into the system's option `option` and on
// through `keys`.
inline void Open(TestPc& t, const FixtureSystem& s, int option, std::string_view keys) {
  WriteUser(t);
  WriteSystem(t.pc.dos, s);
  RunUntilScriptEnds(t, "<Enter>" + std::to_string(option) + "<Enter>" + std::string(keys));
}

// A board as the import stores a packet's: the conference on the first text line (Lighthouse, 3
// and Swap Meet, 12), the board's name for the caller in the system file left to the test.
inline FixtureSystem PacketBoard() {
  FixtureSystem s;
  s.name = "FERNHOLM";
  s.messages = {
      {"17",
       "12-20-26",
       "The lighthouse",
       "JOHN DOE",
       "Ada Quill",
       {"Conf: Lighthouse (3)", "Date: 12-20-26 21:15", "It shines again."}},
      {"18",
       "12-20-26",
       "For sale",
       "All",
       "Ada Quill",
       {"Conf: Swap Meet (12)", "Date: 12-20-26 21:16", "A lamp."}},
  };
  return s;
}

}  // namespace twk::test
