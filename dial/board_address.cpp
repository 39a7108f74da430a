// SPDX-License-Identifier: MIT
#include "dial/board_address.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "formats/config_files.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// Turns the phone-number field of a dialing directory entry into a BoardAddress, and that back
// into a URL. Parsing sorts out telephone numbers first, then strips a scheme, splits at the first
// slash, and checks host, port and path separately. The kind stays kInvalid until every check has
// passed, so callers must look at it before using the other fields, which a failed parse may leave
// partly filled.
struct SchemeName {
  std::string_view prefix;
  BoardAddress::Scheme scheme;
  int port;
};
constexpr SchemeName kSchemes[] = {
    {"ftp://", BoardAddress::Scheme::kFtp, 21},
    {"ftps://", BoardAddress::Scheme::kFtps, 21},
    {"http://", BoardAddress::Scheme::kHttp, 80},
    {"https://", BoardAddress::Scheme::kHttps, 443},
};

bool IsHostName(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    // The first character outside the address set must be the closing bracket itself, so a second
    // bracket inside fails.
    return host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == host.size() - 1;
  }
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
  });
}

// Printable ASCII that a URL's path may hold as it is: no blanks, no fragment, no quotes.
bool IsPathText(std::string_view path) {
  return std::all_of(path.begin(), path.end(), [](char c) {
    return c > ' ' && c < 127 && std::string_view("\"#<>\\^`{|}").find(c) == std::string_view::npos;
  });
}

// HOST or HOST:PORT into the address; false when it is neither.
bool ReadHostPort(std::string_view text, int default_port, BoardAddress& address) {
  std::size_t colon = text.rfind(':');
  // A colon with a bracket after it belongs to an IPv6 address: "[::1]" takes the default port,
  // "[::1]:8021" gives 8021.
  if (colon != std::string_view::npos && text.find(']', colon) == std::string_view::npos) {
    std::string_view digits = text.substr(colon + 1);
    // At most five digits keeps std::stoi from overflowing; 99999 gets through here and fails the
    // range check below.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    address.port = std::stoi(std::string(digits));
    text = text.substr(0, colon);
    if (address.port < 1 || address.port > 65535) {
      return false;
    }
  } else {
    address.port = default_port;
  }
  address.host = std::string(text);
  return IsHostName(text);
}

}  // namespace

std::string BoardAddress::Url() const {
  // FTPS is written as ftp too, so the URL alone does not ask for TLS; callers pass IsTls() beside
  // it.
  std::string scheme_name = IsFtp() ? "ftp" : scheme == Scheme::kHttps ? "https" : "http";
  return scheme_name + "://" + host + ":" + std::to_string(port) + path;
}

BoardAddress ParseBoardAddress(std::string_view field) {
  std::string_view text = TrimmedView(field);
  BoardAddress address;
  if (IsTelephoneNumber(text)) {
    address.kind = BoardAddress::Kind::kTelephone;
    return address;
  }
  // Matches the default scheme, kFtp, for a field that names none.
  int default_port = 21;
  for (const SchemeName& scheme : kSchemes) {
    if (StartsFolded(text, scheme.prefix)) {
      address.scheme = scheme.scheme;
      default_port = scheme.port;
      text.remove_prefix(scheme.prefix.size());
      break;
    }
  }
  std::size_t slash = text.find('/');
  std::string_view path = slash == std::string_view::npos ? "" : text.substr(slash);
  if (!ReadHostPort(text.substr(0, slash), default_port, address) || !IsPathText(path) ||
      (address.IsFtp() && path.find('?') != std::string_view::npos)) {
    return address;
  }
  if (address.IsFtp()) {
    // A directory: listed, and the place of the names it lists.
    address.path = std::string(path.empty() ? "/" : path);
    // The dialer appends file names straight to the URL, so "/qwk" must become "/qwk/".
    if (address.path.back() != '/') {
      address.path += '/';
    }
  } else {
    address.path = path.empty() || path == "/" ? "/qwk.ssjs" : std::string(path);
  }
  address.kind = BoardAddress::Kind::kInternet;
  return address;
}

}  // namespace twk
