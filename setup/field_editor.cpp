// SPDX-License-Identifier: MIT
// The System Manager's fields: the routine library's field editor, with the characters a value of
// the configuration files can hold.

#include "lib/field_editor.h"

#include "setup/setup_state.h"

namespace twk {

namespace {

// Characters a value refuses besides the control characters, so that every value reads back as
// it was typed: the comma ends a value and a leading double quote starts a quoted one.
bool IsValueKey(std::uint8_t ch) {
  return IsTextKey(ch) && ch != ',' && ch != '"';
}

}  // namespace

std::optional<std::string> EditField(Pc& pc, std::size_t max_length, bool digits_only,
                                     bool masked) {
  return EditField(pc, max_length, digits_only ? IsDigitKey : IsValueKey, masked);
}

}  // namespace twk
