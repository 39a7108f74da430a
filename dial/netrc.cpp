// SPDX-License-Identifier: MIT
#include "dial/netrc.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace twk {

namespace {

// The tokens of a .netrc text one by one: words between blanks, tabs and line ends, or text in
// double quotes (a backslash takes the next character as it is).
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // Nothing means the end of the text. A quoted "" is a real, empty token, so callers must test
  // the optional and not the string.
  std::optional<std::string> Next() {
    at_ = text_.find_first_not_of(" \t\r\n", at_);
    if (at_ == std::string_view::npos) {
      return std::nullopt;
    }
    std::string token;
    if (text_[at_] == '"') {
      // Inside quotes blanks belong to the token, and "a\"b" gives a"b. A quote that is never
      // closed runs to the end of the text.
      for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
        if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
          ++at_;
        }
        token += text_[at_];
      }
      // Steps over the closing quote; the minimum keeps the position in range when there was none.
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
    std::size_t end = text_.find("\n\n", at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 2;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool SameFolded(std::string_view a, std::string_view b) {
  // The sizes must be compared first, because std::equal reads as many characters of b as a has.
  // The casts are needed since tolower is undefined for negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<NetrcEntry> FindNetrcEntry(std::string_view text, std::string_view host) {
  Tokens tokens(text);
  std::optional<NetrcEntry> found;
  bool in_entry = false;  // the tokens read belong to the host's entry
  while (auto token = tokens.Next()) {
    if (*token == "machine" || *token == "default") {
      // The next entry's keyword closes the one before it, so the first entry that matches the
      // host wins.
      if (found) {
        return found;
      }
      std::optional<std::string> name =
          *token == "machine" ? tokens.Next() : std::optional<std::string>();
      // A `default` has no name, which makes this false and leaves its values unused.
      in_entry = name && SameFolded(*name, host);
      if (in_entry) {
        found.emplace();
      }
    } else if (*token == "login" || *token == "password" || *token == "account") {
      // The value is read even for other hosts' entries. Otherwise a password spelled "machine"
      // would be taken for the start of an entry.
      std::optional<std::string> value = tokens.Next();
      if (in_entry && value && *token == "login") {
        found->login = *value;
      } else if (in_entry && value && *token == "password") {
        found->password = *value;
      }
    } else if (*token == "macdef") {
      // Takes the macro's name. Next stops in front of the line end, so SkipMacro still sees it
      // when it looks for the empty line.
      tokens.Next();
      tokens.SkipMacro();
    }
  }
  return found;
}

Login LoginFor(std::string_view host, const Login& fallback, const std::string& netrc_path) {
  Login login = fallback;
  if (netrc_path.empty()) {
    return login;
  }
  std::ifstream file(netrc_path, std::ios::binary);
  if (!file) {
    return login;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (auto entry = FindNetrcEntry(text.str(), host)) {
    // Each value falls back on its own: an entry with only a password keeps the fallback's user
    // name.
    login.user = entry->login.value_or(login.user);
    login.password = entry->password.value_or(login.password);
  }
  return login;
}

std::string UserNetrcPath() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset; LoginFor takes the empty path to mean that there is no file.
  return home != nullptr && *home != '\0' ? std::string(home) + "/.netrc" : std::string();
}

}  // namespace twk
