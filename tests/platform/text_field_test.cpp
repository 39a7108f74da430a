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
}  // namespace twk
