// SPDX-License-Identifier: MIT
#pragma once
// Files the user keeps outside the database (a message saved from the reader): made new in a
// folder of the user's, never over a file that is there.

#include <string>
#include <string_view>

namespace twk {

// Writes the bytes to a new file in `folder` (made, with its parents, where it is missing): the
// name `stem` + `extension`, or where a file (or anything else) has that name already,
// `stem`-2, -3, ... + `extension`. The file is created exclusively and never through a link,
// so nothing that is there is written over. Answers the name used; a RuntimeError for `folder`
// or the file when the folder cannot be made or the file cannot be written (a file begun is
// removed).
std::string WriteNewFile(const std::string& folder, std::string_view stem,
                         std::string_view extension, std::string_view bytes);

}  // namespace twk
