// SPDX-License-Identifier: MIT
#pragma once
// The small files the programs keep for a board beside its database files (the replies and
// changes waiting for it, the files marked for download): lines "Label: value" ended by CR LF,
// read whole, changed under the file's lock and written whole by safe replacement, so that
// neither the Viewer nor the dialer loses the other's change and a crash leaves the file as it
// was before the change or after it. Such a file is never written through a link.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace twk {

inline constexpr std::string_view kLabelledLineEnd = "\r\n";

// A value on one line: a line end inside it would start another.
std::string OneLine(std::string_view value);

// "Label: value" and the line end.
void AddLabelled(std::string& bytes, std::string_view label, std::string_view value);

// The lines of the bytes, split at CR LF.
class LabelledLines {
 public:
  explicit LabelledLines(std::string_view bytes) : rest_(bytes) {}
  bool AtEnd() const { return rest_.empty(); }
  // The next line; nothing where the bytes end without a line end or a line holds a lone CR or
  // LF.
  std::optional<std::string_view> Next();
  // True when the next line begins with the label; nothing is taken.
  bool NextIs(std::string_view label) const { return rest_.starts_with(label); }
  // The value of the next line, which must begin with the label.
  std::optional<std::string> Value(std::string_view label);
  // The same for a line that files of earlier versions lack: nothing, and no line taken, when
  // the next line is another.
  std::optional<std::string> OptionalValue(std::string_view label) {
    return NextIs(label) ? Value(label) : std::nullopt;
  }

 private:
  std::string_view rest_;
};

// A whole number of digits alone, with no leading zero, or -1.
long long WholeNumber(const std::optional<std::string>& text);

// The file's bytes, read with no lock (each change puts a whole file in place); nothing when
// there is no file. A RuntimeError when it cannot be read, or is a link, which is never read.
std::optional<std::string> ReadLabelledFile(Dos& dos, const std::string& name);

// One change of the file under its lock: `change` gets its bytes (empty for a file created) and
// answers the bytes to write (empty: the file goes), or nothing to leave it as it is. Nothing is
// done where the file is missing and not `create`.
void ChangeLabelledFile(
    Dos& dos, const std::string& name, bool create,
    const std::function<std::optional<std::string>(const std::string& bytes)>& change);

}  // namespace twk
