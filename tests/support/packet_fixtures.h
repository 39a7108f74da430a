// SPDX-License-Identifier: MIT
#pragma once
// The packets tools/make_packets.py builds for the tests, and the bytes of test files.

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive.h"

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

// The bytes of a ZIP archive of the members, written by the archive library.
inline std::string ZipOf(const std::string& directory,
                         std::initializer_list<ArchiveMember> members) {
  InputFile zip = WriteZip(directory, "test.zip", std::span(members.begin(), members.size()));
  std::string bytes(static_cast<std::size_t>(zip.size()), '\0');
  bytes.resize(zip.ReadAt(bytes.data(), bytes.size(), 0));
  return bytes;
}

// The example packet of a board, Fernholm Station, bundled with the programs.
inline std::string ExamplePacket() {
  return ReadFile(std::string(TWK_SOURCE_DIR) + "/examples/packets/FERNHOLM.QWK");
}

// A board's CONTROL.DAT: Test Board, TESTBRD, a packet of 12-20-2026, conference 0.
inline std::string TestBoardControl() {
  return Lines({"Test Board", "", "", "", "0,TESTBRD", "12-20-2026,21:15:00", "DORIAN VALECOURT",
                "", "0", "0", "0", "0", "Main"});
}

// A packet of the test board that lists new files: NEWFILES.DAT holds the lines.
inline std::string NewFilesPacket(const std::string& directory,
                                  std::initializer_list<std::string_view> lines) {
  std::string control = TestBoardControl();
  std::string new_files = Lines(lines);
  return ZipOf(directory, {{"CONTROL.DAT", control}, {"NEWFILES.DAT", new_files}});
}

// The files a packet board without new files or kept members has after an import, sorted.
inline std::vector<std::string> BoardFiles(const std::string& key) {
  return {key + ".001", key + ".003", key + ".004", key + ".005",
          key + ".006", key + ".BRD", key + ".THR"};
}

}  // namespace twk::test
