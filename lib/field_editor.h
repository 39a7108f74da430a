// SPDX-License-Identifier: MIT
#pragma once
// EditField: one-line input at the text cursor with an animated block cursor, Backspace, Enter,
// Esc, a maximum length, a filter of the characters taken and masked echo. Every prompt of both
// programs types into it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace twk {

// Which typed characters a field takes; Esc, Backspace and Enter are the editor's own. Extended
// keys (cursor and function keys) arrive as character 0, which no filter takes.
using FieldFilter = bool (*)(std::uint8_t ch);
// The digits 0-9.
bool IsDigitKey(std::uint8_t ch);
// Any character from the blank up: no control characters, which would break a line of text.
bool IsTextKey(std::uint8_t ch);

// What a field takes, and the room it has on the screen.
struct FieldRules {
  std::size_t max_length = 0;
  FieldFilter accepts = IsTextKey;
  bool masked = false;
  // The columns the field has from where typing starts, the cursor's included: a longer text
  // scrolls within them, its end and the cursor in view. 0: as many as it needs.
  std::size_t columns = 0;
  // Null, or whether the text a key would make may be that long (a field whose limit depends on
  // what it holds); max_length stays the limit of every text.
  bool (*fits)(std::string_view text) = nullptr;
  // The text the field starts with, shown as if typed (an entry edited in place); empty for
  // most fields.
  std::string_view initial = {};
};

// Reads a field at the text cursor as its rules say, until Enter (the text, possibly empty) or
// Esc (nothing). A character the filter refuses, or one the length refuses, is ignored.
std::optional<std::string> EditField(Pc& pc, const FieldRules& rules);

// Reads a field at the text cursor, echoed in the colour in force, until Enter (the text,
// possibly empty) or Esc (nothing). A character the filter refuses, or one beyond the maximum
// length, is ignored. The text cursor is left where the last output left it.
std::optional<std::string> EditField(Pc& pc, std::size_t max_length, FieldFilter accepts,
                                     bool masked);

}  // namespace twk
