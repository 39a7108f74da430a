// SPDX-License-Identifier: MIT
#include "formats/file_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/scratch_dir.h"
#include "platform/text_field.h"

namespace twk {
namespace {

// Checks how area headings are parsed and how a board's file names are stored beside their
// 11-character name fields. Headings become areas, a writer puts areas and names into a scratch
// directory, and the file opened from there is walked, searched and read with a cursor. Areas go
// in before the names that use them, because each name is added with the number AddArea returned;
// Finish and then Commit come last, before the file is opened.
TEST(FileDetailsTest, AreaHeadingsAndLinesThatAreNone) {
  struct Case {
    std::string line;
    int library_number;  // 0: no heading
    std::string library;
    int directory_number;
    std::string directory;
  };
  const Case cases[] = {
      {"(1) MAIN (1) Utilities", 1, "MAIN", 1, "Utilities"},
      {"(2) RETRO (6) CP/M", 2, "RETRO", 6, "CP/M"},
      {"  (12) BBS (3) Doors / Games (old)  ", 12, "BBS", 3, "Doors / Games (old)"},
      {"(4) MY LIB (10) Dir", 4, "MY LIB", 10, "Dir"},
      {"(1) MAIN", 0, "", 0, ""},
      {"(1) MAIN (1)", 0, "", 0, ""},
      {"1) MAIN (1) Utilities", 0, "", 0, ""},
      {"(x) MAIN (1) Utilities", 0, "", 0, ""},
      {"(1)  (2) Utilities", 0, "", 0, ""},
      {"UNP       .C    1234 A C source", 0, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Both numbers need their parentheses and a text after them: "(1)  (2) Utilities" has no
    // library and gives no area. Parentheses further on belong to the directory, as in "Doors /
    // Games (old)".
    std::optional<FileArea> area = AreaOfHeading(c.line);
    ASSERT_EQ(area.has_value(), c.library_number != 0);
    if (area) {
      EXPECT_EQ(area->library_number, c.library_number);
      EXPECT_EQ(area->library, c.library);
      EXPECT_EQ(area->directory_number, c.directory_number);
      EXPECT_EQ(area->directory, c.directory);
      EXPECT_EQ(area->heading, std::string(TrimmedView(c.line)));
    }
  }
}

// The field is 8 characters of name and 3 of extension. Trailing blanks of both parts go, the dot
// is put in only when an extension is left, and the case of the letters stays.
TEST(FileDetailsTest, WrittenNames) {
  EXPECT_EQ(WrittenName("UNP     C  "), "UNP.C");
  EXPECT_EQ(WrittenName("README     "), "README");
  EXPECT_EQ(WrittenName("unpack  bas"), "unpack.bas");
}

// What the writer writes the reader reads back, by number, by name field and in order; an
// absent file and one whose layout does not add up hold nothing.
TEST(FileDetailsTest, WrittenAndReadBack) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  // At 307 characters the length does not fit in one byte, and the name field "nnnnnnnntar" could
  // only give back "nnnnnnnn.tar".
  const std::string long_name = std::string(300, 'n') + ".tar.gz";
  {
    FileDetailsWriter writer(dos, "BOARD");
    int main = writer.AddArea(*AreaOfHeading("(1) MAIN (1) Utilities"));
    int retro = writer.AddArea(*AreaOfHeading("(2) RETRO (6) CP/M"));
    // An area added twice keeps its first number, so Areas() holds two entries below, not three.
    EXPECT_EQ(writer.AddArea(*AreaOfHeading("(1) MAIN (1) Utilities")), main);
    writer.Add("CONTROLS1.S", "CONTROLS.1.S", main);
    writer.Add("UNP     C  ", "UNP.C", retro);
    // Area 0 means the file belongs to no area; AreaOf then gives null, shown as "-" below.
    writer.Add("nnnnnnnntar", long_name, 0);
    writer.Finish();
    writer.Commit();
  }
  FileDetailsFile file = FileDetailsFile::Open(dos, "BOARD");
  ASSERT_TRUE(file.present());
  ASSERT_EQ(file.Count(), 3);
  ASSERT_EQ(file.Areas().size(), 2u);
  EXPECT_EQ(file.Areas()[1].directory, "CP/M");

  std::vector<std::string> read;
  file.ForEach([&](const FileDetails& d) {
    const FileArea* area = file.AreaOf(d);
    read.push_back(d.name_field + "|" + d.name.substr(0, 12) + "|" +
                   (area != nullptr ? area->library : "-"));
    return true;
  });
  EXPECT_EQ(read,
            (std::vector<std::string>{"CONTROLS1.S|CONTROLS.1.S|MAIN", "UNP     C  |UNP.C|RETRO",
                                      "nnnnnnnntar|nnnnnnnnnnnn|-"}));
  EXPECT_EQ(file.Get(3).name, long_name);
  ASSERT_TRUE(file.Find("UNP     C  ").has_value());
  // Area numbers count from 1, so area 2 is Areas()[1].
  EXPECT_EQ(file.Find("UNP     C  ")->area, 2);
  EXPECT_FALSE(file.Find("ZZZ     ZIP").has_value());
  // Of falls back on the name written from the field when there is no entry, where Find gives
  // nothing.
  EXPECT_EQ(file.Of("ZZZ     ZIP").name, "ZZZ.ZIP");

  // The cursor takes names in file order. It may pass over entries (UNP.C is never asked for), and
  // a name that is missing must not lose its place, or the last Take would fail.
  FileDetailsCursor cursor(file);
  EXPECT_EQ(cursor.Take("CONTROLS1.S")->name, "CONTROLS.1.S");
  EXPECT_FALSE(cursor.Take("MISSING ZIP").has_value());
  EXPECT_EQ(cursor.Take("nnnnnnnntar")->name, long_name);

  EXPECT_FALSE(FileDetailsFile::Open(dos, "NONE").present());
  std::string bytes = dir.Read("BOARD.FLD");
  // An empty file, one of 10 bytes and one lacking just its last byte must all count as absent.
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, bytes.size() - 1}) {
    dir.Write("BROKEN.FLD", bytes.substr(0, cut));
    EXPECT_FALSE(FileDetailsFile::Open(dos, "BROKEN").present()) << cut;
  }
}

}  // namespace
}  // namespace twk
