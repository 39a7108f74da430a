// SPDX-License-Identifier: MIT
#include "platform/dos_names.h"

#include <algorithm>
#include <cctype>

#include "platform/text_field.h"

namespace twk {

namespace {

// The 11-character form of an 8.3 name or pattern: base padded to 8, extension to 3; '*' fills
// the rest of its part with '?'.
std::string FcbForm(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  auto part = [](std::string_view text, std::size_t width) {
    std::string out;
    for (char c : text) {
      if (out.size() == width) {
        break;
      }
      // What follows the star in its part is ignored, so "A*B" is the same pattern as "A*".
      if (c == '*') {
        out.resize(width, '?');
        break;
      }
      out += UpperAscii(c);
    }
    out.resize(width, ' ');
    return out;
  };
  return part(base, 8) + part(ext, 3);
}

}  // namespace

std::string UpperName(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), UpperAscii);
  return out;
}

bool IsDosName(std::string_view name) {
  static constexpr std::string_view kAllowed = "!#$%&'()-@^_`{}~";
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  // "README." is refused for its empty extension and ".TXT" for its empty base. A second dot ends
  // up in the extension and fails there, as kAllowed has no dot.
  if (base.empty() || base.size() > 8 || ext.size() > 3 ||
      (dot != std::string_view::npos && ext.empty())) {
    return false;
  }
  auto valid = [&](char c) {
    // isalnum is undefined for negative values, which a plain char of 128 or more can have.
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 128 || kAllowed.find(c) != std::string_view::npos;
  };
  return std::all_of(base.begin(), base.end(), valid) && std::all_of(ext.begin(), ext.end(), valid);
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  std::string p = FcbForm(pattern);
  std::string n = FcbForm(name);
  for (std::size_t i = 0; i < p.size(); ++i) {
    // A '?' also matches the padding blanks, so "A?.TXT" finds "A.TXT" and "*.*" finds "README".
    if (p[i] != '?' && p[i] != n[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace twk
