// SPDX-License-Identifier: MIT
#pragma once
// The names of the packets the dialer brings: which name of a board's listing is its packet,
// and the local names it is stored under, <QWKID>.QWK or .QW0 to .QW9, made from the board's
// name for it so that no board can choose where a packet goes.

#include <string>
#include <string_view>
#include <vector>

namespace twk {

// The names of a listing that end in ".qwk", in any case, in the listing's order.
std::vector<std::string> OfferedPackets(const std::vector<std::string>& listing);

// The QWKID of a packet's name as a valid local name: its last part (after any "/" or "\"),
// without its extension, cut to eight characters, each one a DOS name cannot hold made "_",
// upper case. `board_name` (the directory entry's) stands in where nothing is left.
std::string PacketKey(std::string_view offered_name, std::string_view board_name);

// KEY.QWK, KEY.QW0, ..., KEY.QW9: the names a packet of the board may be stored under, in the
// order they are taken.
std::vector<std::string> PacketNames(const std::string& key);

}  // namespace twk
