// SPDX-License-Identifier: MIT
#include "formats/labelled_lines.h"

#include <algorithm>
#include <charconv>

namespace twk {

// Writes values as labelled lines, takes them apart again, and reads or changes whole files of
// them. AddLabelled sends each value through here so that it cannot break its line, and
// LabelledLines::Next refuses a line with a stray CR or LF, so writer and reader agree on where
// lines end. ReadLabelledFile takes no lock, while ChangeLabelledFile reads and replaces under
// one.
std::string OneLine(std::string_view value) {
  std::string out(value);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

void AddLabelled(std::string& bytes, std::string_view label, std::string_view value) {
  bytes += label;
  bytes += OneLine(value);
  bytes += kLabelledLineEnd;
}

std::optional<std::string_view> LabelledLines::Next() {
  std::size_t end = rest_.find(kLabelledLineEnd);
  if (end == std::string_view::npos) {
    return std::nullopt;  // every line of the file ends with CR LF
  }
  std::string_view line = rest_.substr(0, end);
  if (line.find_first_of("\r\n") != std::string_view::npos) {
    return std::nullopt;  // no value holds a line end
  }
  rest_.remove_prefix(end + kLabelledLineEnd.size());
  return line;
}

std::optional<std::string> LabelledLines::Value(std::string_view label) {
  // The line is used up even when its label differs, so a second try with another label would see
  // the following line.
  auto line = Next();
  if (!line || !line->starts_with(label)) {
    return std::nullopt;
  }
  return std::string(line->substr(label.size()));
}

long long WholeNumber(const std::optional<std::string>& text) {
  long long value = 0;
  // Digits alone: from_chars would take a sign too, and "-0" would read as 0, written back "0".
  if (!text || text->empty() || (text->size() > 1 && text->front() == '0') || text->front() < '0' ||
      text->front() > '9') {
    return -1;
  }
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars stops at the first non-digit, so "12x" is caught by the end test; a number too
  // large sets the error.
  return error != std::errc() || end != text->data() + text->size() || value < 0 ? -1 : value;
}

std::optional<std::string> ReadLabelledFile(Dos& dos, const std::string& name) {
  FileState state = dos.Examine(name);
  if (!state.Present()) {
    return std::nullopt;
  }
  if (state.link) {
    throw RuntimeError(ErrorCause::kPermissionDenied, name);  // never read through a link
  }
  InputFile input = dos.OpenFile(name);
  std::string bytes(static_cast<std::size_t>(input.size()), '\0');
  bytes.resize(input.ReadAt(bytes.data(), bytes.size(), 0));
  return bytes;
}

void ChangeLabelledFile(
    Dos& dos, const std::string& name, bool create,
    const std::function<std::optional<std::string>(const std::string& bytes)>& change) {
  LockedFile file = dos.Lock(name, create);
  if (!file.present()) {
    return;
  }
  // Nothing returned leaves the file alone, whereas an empty text removes it.
  std::optional<std::string> changed = change(file.bytes());
  if (!changed) {
    return;
  }
  if (changed->empty()) {
    file.Remove();
  } else {
    file.Replace(*changed);
  }
}

}  // namespace twk
