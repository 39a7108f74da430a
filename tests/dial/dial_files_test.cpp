// SPDX-License-Identifier: MIT
// The files marked in the Viewer, fetched after the packet from the stand-in board's file areas
// over FTP: the right one of a name in two areas, an area whose long name holds "/", a clash in
// downloads/, a file gone, a size that does not match.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "formats/board_info.h"
#include "formats/file_marks.h"
#include "tests/dial/board_checks.h"
#include "tests/dial/dial_world.h"
#include "tests/dial/stand_in_board.h"

namespace twk {
namespace {

using test::Dialed;
using test::StandInBoard;
using test::World;

// The bytes the board's file of the name and size holds (board_state.py's file_bytes).
std::string FileBytes(const std::string& name, std::size_t size) {
  std::string seed;
  for (int i = 0; i < 4; ++i) {
    seed += name + "|";
  }
  std::string block;
  while (block.size() < 65536) {
    block += seed;
  }
  block.resize(65536);
  std::string bytes;
  while (bytes.size() + block.size() <= size) {
    bytes += block;
  }
  return bytes + block.substr(0, size - bytes.size());
}

MarkedFile Mark(std::string library, std::string directory, std::string name, std::string size) {
  return {"(1) " + library + " (1) " + directory, std::move(library), std::move(directory),
          std::move(name), std::move(size)};
}

const MarkedFile kArcadeUnpack = Mark("Old Games", "Arcade", "unpack.bas", "2000");
const MarkedFile kMainUnpack = Mark("MAIN", "Utilities", "unpack.bas", "12.8K");
const MarkedFile kTools = Mark("MAIN", "Dos/Windows", "TOOLS.ZIP", "4.9K");

std::vector<std::string> Downloads(const World& w) {
  std::vector<std::string> names;
  if (std::filesystem::exists(w.dir.PathOf("downloads"))) {
    for (const auto& entry : std::filesystem::directory_iterator(w.dir.PathOf("downloads"))) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DialFiles, EachMarkedFileComesFromItsOwnAreaUnderAFreeName) {
  World w;
  std::unique_ptr<StandInBoard> called = test::Tarnhall(w);
  StandInBoard& board = *called;
  // A file of the name is there already: it stays, the one that comes takes the next name.
  std::filesystem::create_directory(w.dir.PathOf("downloads"));
  w.dir.Write("downloads/unpack.bas", "mine");
  for (const MarkedFile& mark : {kArcadeUnpack, kTools, kMainUnpack}) {
    ToggleMark(w.dos, "TARNHALL", mark);
  }
  Dialed dialed = w.Dial();
  EXPECT_EQ(dialed.status, 0) << dialed.out;
  EXPECT_TRUE(std::regex_match(
      dialed.out,
      std::regex(
          "Tarnhall: TARNHALL\\.QWK, [0-9,]+ bytes in .*; 3 files fetched, 20,107 bytes in [0-9.]+ "
          "s: "
          "downloads/unpack\\.bas\\.1, downloads/TOOLS\\.ZIP, downloads/unpack\\.bas\\.2\n")))
      << dialed.out;
  EXPECT_EQ(w.dir.Read("downloads/unpack.bas"), "mine");
  EXPECT_EQ(w.dir.Read("downloads/unpack.bas.1"), FileBytes("unpack.bas", 2000));
  EXPECT_EQ(w.dir.Read("downloads/TOOLS.ZIP"), FileBytes("TOOLS.ZIP", 5000));
  EXPECT_EQ(w.dir.Read("downloads/unpack.bas.2"), FileBytes("unpack.bas", 13107));
  EXPECT_FALSE(w.dir.Exists("TARNHALL.GET"));
  // The library's 00index was read once for both of its files.
  EXPECT_EQ(board.Count("RETR 00index"), 2);
}

// A Mystic board lists the file bases it serves over FTP in its top directory, by the names the
// sysop gave them there: each marked file comes from the folder of its own base, found however
// that name spells the base's; a base not served over FTP has the file not on the board.
TEST(DialFiles, AMysticBoardServesEachFileFromItsBaseAtTheTop) {
  World w;
  test::BoardOptions options{.qwke = false, .control = "\"MYSTICQWK\""};
  options.ftp_names[1] = "Dos-Windows";
  options.ftp_names[2] = "arcade";
  std::unique_ptr<StandInBoard> called = test::Tarnhall(w, options, {"--file-bases"});
  StandInBoard& board = *called;
  BoardInfo said;
  said.control_name = "MYSTICQWK";
  said.control_types = {"ADD", "DROP"};
  WriteBoardInfo(w.dos, "TARNHALL", said);
  for (const MarkedFile& mark : {kArcadeUnpack, kTools, kMainUnpack}) {
    ToggleMark(w.dos, "TARNHALL", mark);
  }
  Dialed dialed = w.Dial();
  EXPECT_TRUE(std::regex_match(
      dialed.out, std::regex("Tarnhall: TARNHALL\\.QWK, .*; 2 files fetched, 7,000 bytes in "
                             "[0-9.]+ s: downloads/unpack\\.bas, downloads/TOOLS\\.ZIP; "
                             "unpack\\.bas not on the board, asked again next call\n")))
      << dialed.out;
  EXPECT_EQ(w.dir.Read("downloads/unpack.bas"), FileBytes("unpack.bas", 2000));
  EXPECT_EQ(w.dir.Read("downloads/TOOLS.ZIP"), FileBytes("TOOLS.ZIP", 5000));
  EXPECT_EQ(MarkedFiles(w.dos, "TARNHALL"), std::vector<MarkedFile>{[] {
              MarkedFile left = kMainUnpack;
              left.missed = 1;
              return left;
            }()});
  EXPECT_EQ(board.Count("RETR 00index"), 0);
}

// A file the board does not have keeps its mark for one more call; one whose size is not the
// listed one is not kept and keeps its mark.
TEST(DialFiles, AFileNotOnTheBoardIsAskedForOnceMoreThenDropped) {
  struct Case {
    const char* what;
    MarkedFile mark;
    std::string first;   // the line's end on the first call
    std::string second;  // and on the second
    bool kept_after;     // the mark is there after the second call
  };
  const Case cases[] = {
      {"a name the area does not hold", Mark("MAIN", "Utilities", "gone.zip", "100"),
       "gone.zip not on the board, asked again next call",
       "gone.zip not on the board, mark dropped", false},
      {"an area the library does not have", Mark("MAIN", "Nowhere", "unpack.bas", "100"),
       "unpack.bas not on the board, asked again next call",
       "unpack.bas not on the board, mark dropped", false},
      {"a library the board does not have", Mark("ELSEWHERE", "Utilities", "unpack.bas", "100"),
       "unpack.bas not on the board, asked again next call",
       "unpack.bas not on the board, mark dropped", false},
      {"a size other than listed", Mark("MAIN", "Utilities", "termcfg.zip", "2.1M"),
       "1 file not fetched (termcfg.zip: 28,262 bytes where the listing says 2.1M, not kept), "
       "asked again next call",
       "1 file not fetched (termcfg.zip: 28,262 bytes where the listing says 2.1M, not kept), "
       "asked again next call",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    std::unique_ptr<StandInBoard> board = test::Tarnhall(w);
    ToggleMark(w.dos, "TARNHALL", c.mark);
    for (const std::string& end : {c.first, c.second}) {
      Dialed dialed = w.Dial();
      EXPECT_TRUE(dialed.out.ends_with("; " + end + "\n")) << dialed.out;
    }
    EXPECT_EQ(MarkedFiles(w.dos, "TARNHALL").size(), c.kept_after ? 1u : 0u);
    EXPECT_EQ(Downloads(w), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace twk

namespace twk {
namespace {

// --downloads: a folder of the data directory made where missing, or a whole path that must be
// a folder; a path that is none keeps the mark, with the cause.
TEST(DialFiles, TheFilesGoWhereDownloadsSays) {
  test::ScratchDir elsewhere;
  struct Case {
    const char* what;
    std::string downloads;
    std::string stored;  // the path of the file that came, "" for none
    std::string line;    // a regular expression for the whole line
  };
  const Case cases[] = {
      {"a folder of the directory", "incoming", "incoming/TOOLS.ZIP",
       ".*1 file fetched, 5,000 bytes in [0-9.]+ s: incoming/TOOLS\\.ZIP\n"},
      {"a whole path", elsewhere.path(), elsewhere.PathOf("TOOLS.ZIP"),
       ".*1 file fetched, 5,000 bytes in [0-9.]+ s: " + elsewhere.path() + "/TOOLS\\.ZIP\n"},
      {"a whole path that is no folder", elsewhere.path() + "/none", "",
       ".*1 file not fetched \\(Path not found \\(.*/none\\)\\), asked again next call\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    std::unique_ptr<StandInBoard> board = test::Tarnhall(w);
    ToggleMark(w.dos, "TARNHALL", kTools);
    DialOptions options = w.Options();
    options.downloads = c.downloads;
    Dialed dialed = w.Dial(options);
    EXPECT_TRUE(std::regex_match(dialed.out, std::regex(c.line))) << dialed.out;
    if (c.stored.empty()) {
      EXPECT_EQ(MarkedFiles(w.dos, "TARNHALL").size(), 1u);
    } else {
      std::string path = c.stored.front() == '/' ? c.stored : w.dir.PathOf(c.stored);
      EXPECT_EQ(test::ReadText(path), FileBytes("TOOLS.ZIP", 5000));
      EXPECT_FALSE(w.dir.Exists("downloads"));
    }
  }
}

}  // namespace
}  // namespace twk
