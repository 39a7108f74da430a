// SPDX-License-Identifier: MIT
#pragma once
// The world of the import's safety tests: two systems after a first call each, with the captures
// of a second call waiting, and what a run leaves in the directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "formats/capture.h"
#include "formats/system_db.h"
#include "platform/headless/scratch_dir.h"
#include "tests/support/capture_lines.h"
#include "tests/support/packet_fixtures.h"

namespace twk::test {

inline std::string UserCaptureLines(std::string_view name, std::string_view messages,
                                    std::string_view last) {
  return Lines(
      {name, "u2", "u3", messages, "v5", "42", "20", last, "3", "7", "12-25-88", "12:34", "00:15"});
}

// A file capture line of a file of 01-02-89.
inline std::string FileLine(std::string name, std::string size, std::string text) {
  return FileLine(std::move(name), std::move(size), "01-02-89", std::move(text));
}

inline std::string Messages(int first, int count) {
  std::string out = "banner\r\n";
  for (int n = first; n < first + count; ++n) {
    out += "Date: 02-02-89 (10:00)  Number: " + std::to_string(100000 + n) +
           "\r\nTo: JOHN DOE\r\n" + "From: SYSOP\r\nSubj: Message " + std::to_string(n) + "\r\n" +
           kSeparator + "line a " + std::to_string(n) + "\r\nline b\r\n";
  }
  return out;
}

// Two systems, ALPHA and BRAVO, after a first call each, and the captures of a second call waiting
// for both; beside them the packet of a third board, downloaded twice.
inline void SecondCall(const ScratchDir& dir) {
  dir.Write("FERNHOLM.QWK", ExamplePacket());
  dir.Write("FERNHOLM.QW0", ExamplePacket());
  dir.Write("twk.dt1", "JOHN\r\nDOE\r\nSECRET\r\n08:00:00\r\n\r\n");
  for (std::string key : {"ALPHA", "BRAVO"}) {
    std::string file = FileLine("OLD.ZIP", "10", "old");
    dir.Write(key + ".001", Lines({key, "01-01-89", " 1 ", " 2 ", " 2 ", "v5", "42", "20", "3", "7",
                                   "12-25-88", "12:34", "00:15"}));
    dir.Write(key + ".002", FileRecordOf(file).Encode());
    dir.Write(key + ".003", MessageRecord{"1", 1, "01-01-89", "s", "JOHN DOE", "SYSOP"}.Encode());
    dir.Write(key + ".004", TextRecord{"one", 2}.Encode() + TextRecord{"two", 0}.Encode());
    dir.Write(key + ".USR", UserCaptureLines(key, "3", "02-02-89"));
    dir.Write(key + ".FLS", FileLine("NEW.ZIP", "20", "new") + FileLine("AAA.TXT", "5", "first") +
                                FileLine("OLD.ZIP", "10", "again"));
    dir.Write(key + ".MSG", Messages(2, 3));
  }
}

// The same files, byte for byte, and no other, in the folders too.
inline void ExpectSameFilesIn(const std::string& dir, const std::string& expected) {
  namespace fs = std::filesystem;
  auto names = [](const std::string& path) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  ASSERT_EQ(names(dir), names(expected)) << dir;
  for (const std::string& name : names(expected)) {
    const std::string path = dir + "/" + name;
    if (fs::is_directory(path)) {
      ExpectSameFilesIn(path, expected + "/" + name);
      continue;
    }
    std::string got = read(path);
    std::string want = read(expected + "/" + name);
    if (got.size() + want.size() < 8192) {
      EXPECT_EQ(got, want) << name;
    } else {
      // Files too large for a readable difference: their sizes say enough.
      EXPECT_TRUE(got == want) << name << ": " << got.size() << " bytes, " << want.size()
                               << " expected";
    }
  }
}

inline void ExpectSameFiles(const ScratchDir& dir, const ScratchDir& expected) {
  ExpectSameFilesIn(dir.path(), expected.path());
}

}  // namespace twk::test
