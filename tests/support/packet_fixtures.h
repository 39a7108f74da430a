// SPDX-License-Identifier: MIT
#pragma once
// The packets tools/make_packets.py builds for the tests, and the bytes of test files.

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

namespace twk::test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Where the packet the script built for the tests is.
inline std::string FixturePath(std::string_view name) {
  return std::string(TWK_BINARY_DIR) + "/packets/" + std::string(name);
}

inline std::string Fixture(std::string_view name) {
  return ReadFile(FixturePath(name));
}

// The lines, each ended by CR LF.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += std::string(line) + "\r\n";
  }
  return out;
}

}  // namespace twk::test
