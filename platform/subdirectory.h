// SPDX-License-Identifier: MIT
#pragma once
// A folder inside a working directory that a program keeps its files in (twkdial's downloads):
// made where it is missing, and refused where the name is anything but a folder, a symbolic
// link to one included, so that nothing is written outside the directory; or a folder the user
// names by its whole path.

#include <string>
#include <string_view>

namespace twk {

// The path of `directory`/`name`, a folder made where it was missing (readable by the user
// alone). `name` is one name, no path. A RuntimeError ("Path not found", "Bad file name", "Disk
// full") for the folder where it cannot be had.
std::string MakeSubdirectory(const std::string& directory, std::string_view name);
// The folder a user names for a program's files: an absolute path, which must be a folder (a
// link to one included: the user chose it), or one name made a folder in `directory` as
// MakeSubdirectory makes it. The same RuntimeErrors.
std::string UserFolder(const std::string& directory, std::string_view folder);

}  // namespace twk
