// SPDX-License-Identifier: MIT
// The text routines the programs share.

#include "platform/text_field.h"

#include <gtest/gtest.h>

#include <utility>

namespace twk {
namespace {

// Counts as the programs' lines show them to people.
TEST(TextFieldTest, GroupedWritesDigitsInGroupsOfThree) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},          {7, "7"},          {999, "999"},
      {1000, "1,000"},   {11968, "11,968"}, {209715667, "209,715,667"},
      {-1880, "-1,880"}, {-100, "-100"}};
  for (const auto& [number, text] : cases) {
    EXPECT_EQ(Grouped(number), text) << number;
  }
}

}  // namespace
// Text from a board on its way to a terminal: UTF-8 as it is, other bytes as code page 437, no
// control code of either range (C0, DEL, C1, as bytes or encoded in UTF-8); ASCII alone where
// the terminal takes no UTF-8.
TEST(TextFieldTest, PrintableLetsNoControlCodeReachTheTerminal) {
  struct Case {
    const char* text;
    bool utf8;
    const char* shown;
  };
  const Case cases[] = {
      {"plain text", true, "plain text"},
      {"bell\a escape\x1b[31m del\x7f", true, "bell? escape?[31m del?"},
      {"next line \xC2\x85, csi \xC2\x9B"
       "2J",
       true, "next line ?, csi ?2J"},
      {"caf\xC3\xA9 \xE2\x94\x80", true, "caf\xC3\xA9 \xE2\x94\x80"},
      {"caf\x82 \xC4\xC4", true, "caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80"},  // code page 437
      {"\x9B"
       "2J",
       true,
       "\xC2\xA2"
       "2J"},  // the byte 155 of code page 437 is a letter there
      {"caf\xC3\xA9", false, "caf?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.text, c.utf8), c.shown) << c.text;
  }
}

}  // namespace twk
