// SPDX-License-Identifier: MIT
#include "dial/netrc.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text_field.h"

namespace twk {

namespace {

// The tokens of a .netrc text one by one: words between blanks, tabs and line ends, or text in
// double quotes (a backslash takes the next character as it is).
class Tokens {
 public:
  // Keeps a view, not a copy: the text must outlive this object. The tokens it returns are strings
  // of their own.
  explicit Tokens(std::string_view text) : text_(text) {}

  std::optional<std::string> Next() {
    // At the end this leaves at_ at npos, from where a further search finds nothing either, so
    // later calls keep returning no token.
    at_ = text_.find_first_not_of(" \t\r\n", at_);
    if (at_ == std::string_view::npos) {
      return std::nullopt;
    }
    std::string token;
    if (text_[at_] == '"') {
      // A quoted token may be empty, and one without a closing quote runs to the end of the text.
      // A backslash that is the very last character stands for itself.
      for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
        if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
          ++at_;
        }
        token += text_[at_];
      }
      // Steps over the closing quote; where there was none, at_ is already the size and must not
      // pass it.
      at_ = std::min(at_ + 1, text_.size());
      return token;
    }
    std::size_t end = std::min(text_.find_first_of(" \t\r\n", at_), text_.size());
    token = std::string(text_.substr(at_, end - at_));
    at_ = end;
    return token;
  }

  // Passes over a macro's body: the lines up to the first empty one.
  void SkipMacro() {
    // After the macro's name at_ stands on its line end, so an empty line right after the name
    // ends the macro at once. Without an empty line the rest of the text is macro.
    std::size_t end = text_.find("\n\n", at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 2;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<NetrcEntry> FindNetrcEntry(std::string_view text, std::string_view host) {
  Tokens tokens(text);
  std::optional<NetrcEntry> found;
  std::optional<NetrcEntry> fallback;  // the default entry's
  NetrcEntry* in_entry = nullptr;      // the entry the tokens read belong to
  while (auto token = tokens.Next()) {
    if (*token == "machine" || *token == "default") {
      // The first entry that matches the host wins, and the next entry's keyword closes it.
      if (found) {
        return found;
      }
      // Until a name matches, no entry is open: the values of other hosts' entries are read and
      // dropped.
      in_entry = nullptr;
      if (*token == "default") {
        // The search goes on after a default entry, so a machine entry further down still wins
        // over it.
        in_entry = &fallback.emplace();
      } else if (std::optional<std::string> name = tokens.Next(); name && SameFolded(*name, host)) {
        in_entry = &found.emplace();
      }
    } else if (*token == "login" || *token == "password" || *token == "account") {
      // The value is taken even when it is not wanted; otherwise a password spelled "machine"
      // would be read as a keyword.
      std::optional<std::string> value = tokens.Next();
      if (in_entry != nullptr && value && *token == "login") {
        in_entry->login = *value;
      } else if (in_entry != nullptr && value && *token == "password") {
        in_entry->password = *value;
      }
    } else if (*token == "macdef") {
      tokens.Next();
      tokens.SkipMacro();
    }
  }
  return found ? found : fallback;
}

NetrcFile ReadNetrcFile(const std::string& path) {
  NetrcFile netrc;
  if (path.empty()) {
    return netrc;
  }
  std::error_code error;
  // Follows symbolic links, so the permissions checked are those of the file itself.
  auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) {
    return netrc;
  }
  using std::filesystem::perms;
  constexpr perms kOthers =
      perms::group_read | perms::group_write | perms::others_read | perms::others_write;
  // One such bit is enough: mode 640 is refused, 600 passes.
  if ((status.permissions() & kOthers) != perms::none) {
    netrc.refusal =
        path + " may be read or written by others: it is not used (chmod 600 " + path + ")";
    return netrc;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  netrc.text = text.str();
  return netrc;
}

BoardLogin LoginFor(std::string_view host, const Login& fallback, const NetrcFile& netrc) {
  BoardLogin board{fallback};
  if (auto entry = FindNetrcEntry(netrc.text, host)) {
    board.login.user = entry->login.value_or(fallback.user);
    board.netrc_without_password = entry->login && !entry->password;
    // An entry with only a password keeps the fallback's user; one with only a login gets an empty
    // password; one with neither changes nothing.
    board.login.password =
        entry->password.value_or(entry->login ? std::string() : fallback.password);
  }
  return board;
}

std::string UserNetrcPath() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::string(home) + "/.netrc" : std::string();
}

}  // namespace twk
