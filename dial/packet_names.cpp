// SPDX-License-Identifier: MIT
#include "dial/packet_names.h"

#include <algorithm>

#include "formats/qwk_packet.h"
#include "lib/dosfile.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// Both sources of a key, the offered name and the board's own, pass through here, so either way it
// is upper case.
std::string KeyOf(std::string_view name) {
  std::string key = BoardKey(name);
  UpperCase(key);
  return key;
}

}  // namespace

std::vector<std::string> OfferedPackets(const std::vector<std::string>& listing) {
  std::vector<std::string> offered;
  std::copy_if(listing.begin(), listing.end(), std::back_inserter(offered),
               [](const std::string& name) { return EndsFolded(name, ".qwk"); });
  return offered;
}

std::string PacketKey(std::string_view offered_name, std::string_view board_name) {
  std::string_view base = offered_name;
  // The path goes before the extension: with "pub.d/vert", cutting at the last dot first would
  // leave "pub".
  if (std::size_t slash = base.find_last_of("/\\"); slash != std::string_view::npos) {
    base.remove_prefix(slash + 1);
  }
  if (std::size_t dot = base.rfind('.'); dot != std::string_view::npos) {
    base = base.substr(0, dot);
  }
  std::string key = KeyOf(base);
  if (key.empty()) {
    // Reached by a name such as ".qwk", which has nothing before its dot.
    key = KeyOf(Trimmed(board_name));
  }
  // The last resort, so that the names built from the key never start with the extension.
  return key.empty() ? "BOARD" : key;
}

std::vector<std::string> PacketNames(const std::string& key) {
  // Eleven names in all; the plain .QWK comes first, the digits after it.
  std::vector<std::string> names{key + ".QWK"};
  for (char digit = '0'; digit <= '9'; ++digit) {
    names.push_back(key + ".QW" + digit);
  }
  return names;
}

}  // namespace twk
