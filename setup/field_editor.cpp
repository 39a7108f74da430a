// SPDX-License-Identifier: MIT
// The System Manager's fields: the routine library's field editor, with the characters a value of
// the configuration files can hold.

#include "lib/field_editor.h"

#include "lib/screen.h"
#include "setup/setup_state.h"

namespace twk {

bool IsValueKey(std::uint8_t ch) {
  return IsTextKey(ch) && ch != ',' && ch != '"';
}

std::optional<std::string> EditField(Pc& pc, std::size_t max_length, bool digits_only,
                                     bool masked) {
  return EditField(pc, max_length, digits_only ? IsDigitKey : IsValueKey, masked);
}

std::optional<std::string> AskInPrompt(Pc& pc, const Window& window, std::string_view title,
                                       int column, const FieldRules& rules) {
  auto draw = [&] { DrawWindow(pc, window, title, kPromptColor); };
  draw();
  ScreenLayer layer(pc, draw);
  pc.console.Locate(window.top, column);
  return EditField(pc, rules);
}

FieldRules ValueField(std::size_t max_length, bool digits_only, bool masked) {
  return FieldRules{max_length, digits_only ? IsDigitKey : IsValueKey, masked};
}

}  // namespace twk
