// SPDX-License-Identifier: MIT
#include "formats/new_files.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/text_field.h"

namespace twk {
namespace {

// Checks how lines of a board's new-files listing become file records, at three depths. The first
// test parses one line into a fixed-width record and refuses headings, rules, counts and
// continuation lines. The second asks for the same kind of line's name before it is cut to the
// record's field. The third runs a whole listing through the reader, where the headings met so far
// decide the area of each file line that follows. The tests share no state; each passes 12-20-26
// as the date for lines that carry none.
TEST(NewFilesTest, LinesOfTheLayoutsBoardsWrite) {
  struct Case {
    // Given to the parser exactly as written, since the columns and runs of blanks are part of
    // what is tested.
    std::string line;
    // The name is 8 characters and a 3-character extension without the dot, the size is
    // right-aligned in 7, and the date is turned to year, month, day: 05/07/20 becomes 200507.
    std::string name, size, date, description;  // the record's fields; name empty: no file
  };
  // Units count in 1024s and round to the nearest whole: 7.9K is 8089.6 and gives 8090, while
  // 12.8K is 13107.2 and gives 13107. 1.2G would need ten digits in bytes, so it is given in
  // megabytes, 1228.8 rounded to 1229M.
  const Case cases[] = {
      // The board's own file-listing layout: padded names, sizes with a unit, flags, dates.
      {"unpack  .bas   12.8K unpack.bas", "unpack  bas", "  13107", "261220", "unpack.bas"},
      {"termcfg .zip   27.6K No description given.", "termcfg zip", "  28262", "261220",
       "No description given."},
      {"allfiles.txt 3007769 List of all files on this board", "allfilestxt", "3007769", "261220",
       "List of all files on this board"},
      {"GAME_OK .ZIP+1861571 05/07/20  A game, patched to run past 1999.", "GAME_OK ZIP", "1861571",
       "200507", "A game, patched to run past 1999."},
      {"HUGE    .ISO    1.2G 12-01-26 Too large for the field in bytes", "HUGE    ISO", "  1229M",
       "261201", "Too large for the field in bytes"},
      {"README     512 A name without an extension", "README     ", "    512", "261220",
       "A name without an extension"},
      // Short extensions right-aligned to end in column 12, the flag before a short size.
      {"UNP       .C    1234 A C source", "UNP     C  ", "   1234", "261220", "A C source"},
      {"DSKTOOL  .10   12.8K 05/07/20  Disk tool, release 10", "DSKTOOL 10 ", "  13107", "200507",
       "Disk tool, release 10"},
      {"bmake-fa .il+   3.0K Makefile include", "bmake-fail ", "   3072", "261220",
       "Makefile include"},
      {"unpack  .bas+  12.8K Extended", "unpack  bas", "  13107", "261220", "Extended"},
      {"MYFILE  .7Z      900", "MYFILE  7Z ", "    900", "261220", ""},
      // Names of any bytes, beginning with "-", holding "+".
      {"m\x81sik   .zip    4.3K Music", "m\x81sik   zip", "   4403", "261220", "Music"},
      {"-readme .txt     12K Read me first", "-readme txt", "  12288", "261220", "Read me first"},
      {"c++tools.zip    1.0M Tools", "c++toolszip", "1048576", "261220", "Tools"},
      // Names that do not fit the field: cut as captures' names are, whole in the description.
      {"CONTROLS.1.S    7.9K Control files", "CONTROLS1.S", "   8090", "261220",
       "CONTROLS.1.S Control files"},
      {"very-long-name.tar.gz 2.1M 12-01-26 Source", "very-lontar", "2202010", "261201",
       "very-long-name.tar.gz Source"},
      {"very-long-name.tar.gz+   2.1M Flagged", "very-lontar", "2202010", "261220",
       "very-long-name.tar.gz Flagged"},
      {"chatar87+45.zip+  41.4K Fonts", "chatar87zip", "  42394", "261220",
       "chatar87+45.zip Fonts"},
      {"noextensionatall 100 Seven then", "noexten ion", "    100", "261220",
       "noextensionatall Seven then"},
      // The DIR listing of the dialer's captures, as older doors write it.
      {"TIDES.TXT     1200 12-18-26  Tide tables", "TIDES   TXT", "   1200", "261218",
       "Tide tables"},
      // Never files.
      {"New files since: Sun Sep 01 2019 19:11:12", "", "", "", ""},
      {"New files since: never", "", "", "", ""},
      {"(1) MAIN (1) Utilities", "", "", "", ""},
      {"(2) RETRO (6) CP/M 2200", "", "", "", ""},
      {"(1)  (2) 12K", "", "", "", ""},
      {"----------------------", "", "", "", ""},
      {"\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", "", "", "", ""},
      {"5 Files Listed.", "", "", "", ""},
      {"1 File Listed.", "", "", "", ""},
      {"", "", "", "", ""},
      {"                     | a continuation line", "", "", "", ""},
      {"                     An extended description 12K", "", "", "", ""},
      {"| a continuation line", "", "", "", ""},
      {"NOSIZE.TXT A name and then words", "", "", "", ""},
      {"a-long-name-without-size.tar.gz and words", "", "", "", ""},
      {"NOSIZE  .ZIP+ words", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The second argument shows up as 261220 in each case whose line has no date of its own.
    std::optional<FileRecord> record = NewFileOf(c.line, "12-20-26");
    // A refused line has no record to compare, so the loop must go on before the checks below
    // dereference it.
    if (c.name.empty()) {
      EXPECT_FALSE(record.has_value());
      continue;
    }
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->name, c.name);
    EXPECT_EQ(record->size, c.size);
    EXPECT_EQ(record->date, c.date);
    // The record's description has a fixed width, so the expected text is brought to that width
    // before comparing.
    EXPECT_EQ(record->description, Fixed(c.description, file_record::kDescription.width));
  }
}

// Blanks before the dot and a closing "+" flag are dropped, but a "+" inside the name stays:
// "chatar87+45.zip+" gives "chatar87+45.zip".
TEST(NewFilesTest, ALineKeepsTheWholeName) {
  const std::pair<std::string, std::string> cases[] = {
      {"UNP       .C    1234 A C source", "UNP.C"},
      {"unpack  .bas+  12.8K x", "unpack.bas"},
      {"CONTROLS.1.S    7.9K x", "CONTROLS.1.S"},
      {"chatar87+45.zip+  41.4K x", "chatar87+45.zip"},
      {"GAME_OK .ZIP+1861571 x", "GAME_OK.ZIP"},
      {std::string(60, 'n') + ".tar.gz 1K x", std::string(60, 'n') + ".tar.gz"},
  };
  for (const auto& [line, name] : cases) {
    std::optional<NewFileLine> file = NewFileLineOf(line, "12-20-26");
    // Stops the test here if the line is refused, because the next check reads through the
    // optional.
    ASSERT_TRUE(file.has_value()) << line;
    EXPECT_EQ(file->name, name);
  }
}

// The list keeps each file line's area, the heading above it, and its whole name where the name
// field does not say it.
TEST(NewFilesTest, TheListGivesEachFileItsArea) {
  // The first file stands before any heading and must get area 0. The first heading comes back
  // later, so the last file must return to area 1 instead of opening a third area.
  std::string text =
      "New files since: never\r\n\r\n"
      "README.TXT  100 Before any heading\r\n"
      "(1) MAIN (1) Utilities\r\n"
      "----------------------\r\n"
      "UNP       .C    1234 A C source\r\n"
      "(2) RETRO (6) CP/M\r\n"
      "very-long-name.tar.gz 2.1M Source\r\n"
      "(1) MAIN (1) Utilities\r\n"
      "ZIP     .ZIP 12K Back in the first area\r\n"
      "\r\n3 Files Listed.\r\n";
  // The stream reads from the string's own buffer, so the string must stay alive and unchanged
  // while the list is being read.
  auto* stream = fmemopen(text.data(), text.size(), "rb");
  NewFilesList list(TextIn(stream, "NEWFILES.DAT"), "12-20-26");
  std::ostringstream got;
  // One object serves every call, so the last file's empty whole name also shows that nothing is
  // left over from the long name before it.
  FileCaptureLine line;
  while (list.Next(line)) {
    if (line.file_line) {
      got << std::string(line.Name()) << "|" << line.area << "|" << line.whole_name << "\n";
    }
  }
  EXPECT_EQ(got.str(),
            "README  TXT|0|\n"
            "UNP     C  |1|\n"
            "very-lontar|2|very-long-name.tar.gz\n"
            "ZIP     ZIP|1|\n");
  // Three headings give two areas, as one repeats. The size is asserted first because the checks
  // below index the second entry, which is area 2: area numbers start at 1, positions at 0.
  ASSERT_EQ(list.areas().size(), 2u);
  EXPECT_EQ(list.areas()[1].library, "RETRO");
  EXPECT_EQ(list.areas()[1].directory, "CP/M");
}

}  // namespace
}  // namespace twk
