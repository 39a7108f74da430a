// SPDX-License-Identifier: MIT
#pragma once
// The login for a board: FIRST LAST of twk.dt1 with its password, unless ~/.netrc has an
// entry for the board's host (the convention of ftp and curl), so that each board can have a
// name and password of its own.

#include <optional>
#include <string>
#include <string_view>

namespace twk {

struct Login {
  std::string user;
  std::string password;
};

// The values the entry of a .netrc text for the host gives, as curl and ftp read them: the
// `machine` entry whose name is the host (matched without regard to case), else the `default`
// entry; its login, its password, or both. Tokens are separated by blanks, tabs and line ends;
// a token in double quotes may hold them (a backslash takes the next character as it is), which
// a login of two words needs. `macdef` bodies are passed over.
struct NetrcEntry {
  std::optional<std::string> login;
  std::optional<std::string> password;
};
std::optional<NetrcEntry> FindNetrcEntry(std::string_view text, std::string_view host);

// A .netrc file as the dialer reads it, once for the run: its text, or why it is refused (others
// may read or write it, as ftp refuses such a file). A missing file is an empty text.
struct NetrcFile {
  std::string text;
  std::string refusal;  // empty when the file may be used
};
NetrcFile ReadNetrcFile(const std::string& path);

// The login for the host: `fallback`, with what the host's entry of the .netrc text gives in
// place of its values. An entry that gives a login and no password gives no password: twk.dt1's
// password is the user's for the boards without an entry, never for another login.
struct BoardLogin {
  Login login;
  bool netrc_without_password = false;
};
BoardLogin LoginFor(std::string_view host, const Login& fallback, const NetrcFile& netrc);

// The .netrc file of the user: $HOME/.netrc, or nothing when HOME is not set.
std::string UserNetrcPath();

}  // namespace twk
