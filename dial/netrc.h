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

// The values a `machine` entry of a .netrc text gives for the host (matched without regard to
// case): its login, its password, or both. The `default` entry is no entry for a host and is not
// taken; `macdef` bodies are passed over.
struct NetrcEntry {
  std::optional<std::string> login;
  std::optional<std::string> password;
};
std::optional<NetrcEntry> FindNetrcEntry(std::string_view text, std::string_view host);

// The login for the host: `fallback`, with what the entry of the .netrc file at `netrc_path`
// gives in place of its values. A missing or unreadable file has no entry.
Login LoginFor(std::string_view host, const Login& fallback, const std::string& netrc_path);

// The .netrc file of the user: $HOME/.netrc, or nothing when HOME is not set.
std::string UserNetrcPath();

}  // namespace twk
