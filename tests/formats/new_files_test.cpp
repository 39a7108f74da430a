// SPDX-License-Identifier: MIT
#include "formats/new_files.h"

#include <gtest/gtest.h>

#include "platform/text_field.h"

namespace twk {
namespace {

// Passes listing lines one at a time to NewFileOf, together with the date 12-20-26, and compares
// each record with the fixed-width fields its table row expects. Rows with an empty name are lines
// that must yield no record, and their turn ends there.
TEST(NewFilesTest, LinesOfTheLayoutsBoardsWrite) {
  struct Case {
    std::string line;
    std::string name, size, date, description;  // the record's fields; name empty: no file
  };
  // A unit counts in steps of 1024: 12.8K is 13107.2 bytes and comes out as 13107. A size too long
  // for the seven columns goes to megabytes, so 1.2G, or 1228.8M, becomes 1229M. A line without a
  // date gets the one passed in, written year first as 261220.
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
      // The DIR listing of the dialer's captures, as older doors write it.
      {"TIDES.TXT     1200 12-18-26  Tide tables", "TIDES   TXT", "   1200", "261218",
       "Tide tables"},
      // Never files.
      {"New files since: Sun Sep 01 2019 19:11:12", "", "", "", ""},
      {"(1) MAIN (1) Utilities", "", "", "", ""},
      {"----------------------", "", "", "", ""},
      {"\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", "", "", "", ""},
      {"5 Files Listed.", "", "", "", ""},
      {"", "", "", "", ""},
      {"                     | a continuation line", "", "", "", ""},
      {"| a continuation line", "", "", "", ""},
      {"NOSIZE.TXT A name and then words", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::optional<FileRecord> record = NewFileOf(c.line, "12-20-26");
    if (c.name.empty()) {
      EXPECT_FALSE(record.has_value());
      continue;
    }
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->name, c.name);
    EXPECT_EQ(record->size, c.size);
    EXPECT_EQ(record->date, c.date);
    // The table holds descriptions bare, so the expected one is fitted to the field's width here;
    // names and sizes already carry their blanks.
    EXPECT_EQ(record->description, Fixed(c.description, file_record::kDescription.width));
  }
}

}  // namespace
}  // namespace twk
