// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "tests/setup/setup_test_util.h"

namespace twk::test {
namespace {

// The display line of a slot in use as the page shows it from column 6 to 77.
std::string ListLine(std::string_view slot, std::string_view name, std::string_view phone,
                     std::string_view baud, std::string_view delay) {
  // Cuts text longer than the column and pads shorter text with blanks, so the columns behind it
  // keep their place whatever the value's length.
  auto fixed = [](std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
  };
  // With a slot of two digits the name starts at screen column 13 (6 + 2 + 5), the phone at 41,
  // the baud rate at 61 and the delay at 71. The delay brings its own leading blank, so the digits
  // of " 99" begin at column 72.
  return fixed(std::string(slot) + "     " + fixed(name, 28) + fixed(phone, 20) + fixed(baud, 10) +
                   std::string(delay),
               72);
}

// Blanks fill the row up to the same 72 columns, so a comparison also fails when part of a former
// entry or of a prompt window is left on it.
std::string FreeLine(std::string_view slot) {
  return std::string(slot) + std::string(72 - slot.size(), ' ');
}

// One entry per letter, both ends included: Names('B', 'D') gives B, C and D.
std::string Names(char first, char last) {
  std::string dt2;
  for (char name = first; name <= last; ++name) {
    dt2 += EntryLines(std::string(1, name));
  }
  return dt2;
}

// The callers start at 100 or 101 and stay below N400, so the numbers have three digits and byte
// order equals numeric order: in Numbered(100, 100) slot n holds N(99 + n).
std::string Numbered(int first, int count) {
  std::string dt2;
  for (int i = first; i < first + count; ++i) {
    dt2 += EntryLines("N" + std::to_string(i));
  }
  return dt2;
}

// Capital letters have lower byte values than small ones, so "Zeta" comes before "b".
TEST(DirectoryTest, EntriesOutOfOrderAreShownSortedByteByByte) {
  // EntryLines takes the delay before the baud rate, as the file has them; ListLine takes them the
  // other way round, as the screen does.
  Session s(EntryLines("b", "1", " 5 ", "300") + EntryLines("Zeta", "2", " 30 ", "9600") +
            EntryLines("B", "3", " 0 ", "2400") +
            EntryLines("Alpha Centauri BBS and more", "555-1234", " 99 ", "14400"));
  EXPECT_EQ(s.Row(10), ListLine("01", "Alpha Centauri BBS and more", "555-1234", "14400", " 99"));
  EXPECT_EQ(s.Row(11), ListLine("02", "B", "3", "2400", " 0"));
  EXPECT_EQ(s.Row(12), ListLine("03", "Zeta", "2", "9600", " 30"));
  EXPECT_EQ(s.Row(13), ListLine("04", "b", "1", "300", " 5"));
  EXPECT_EQ(s.Row(14), FreeLine("05"));
  EXPECT_RUN(s.video(), 10, 72, "99", Attr(11, 0));  // the delay column
  EXPECT_RUN(s.video(), 10, 13, "Alpha", Attr(11, 0));
  EXPECT_EQ(s.Run("<Esc>"), 0);
  EXPECT_TRUE(s.Untouched());  // sorted on screen only
}

// Run begins again from the session's original files, so a later script repeats the keys of the
// earlier one. It answers -1 when the keys run out while the program still waits, and 0 when Esc
// ended the program.
TEST(DirectoryTest, AnAddedEntrySortsIntoPlaceAndIsSavedByteForByte) {
  Session s(EntryLines("MIDDLE", "2", " 30 ", "9600") + EntryLines("LAST", "3", " 10 ", "1200"));
  struct Step {
    const char* keys;
    const char* window;  // the prompt window's title row from column 26
  };
  // The first letter is the Add command and the rest is typed into the prompts: "aAAA BBS" adds
  // the name "AAA BBS".
  const Step steps[] = {{"a", "╔[ Name ]═"},
                        {"aAAA BBS<Enter>", "╔[ Number ]═"},
                        {"aAAA BBS<Enter>555-0000<Enter>", "╔[ Baud Rate ]═"},
                        {"aAAA BBS<Enter>555-0000<Enter>2400<Enter>", "╔[ Delay in Seconds ]═"}};
  for (const Step& step : steps) {
    ASSERT_EQ(s.Run(step.keys), -1);
    // The prompts replace one another in the same window, rows 12 to 14, so its corner and the
    // cursor cell are tested at the same place for each step.
    EXPECT_RUN(s.video(), 12, 26, step.window, Attr(11, 0)) << step.keys;
    EXPECT_RUN(s.video(), 14, 55, "╝", Attr(11, 0)) << step.keys;
    EXPECT_RUN(s.video(), 13, 28, "▌", Attr(11, 0)) << step.keys;  // the cursor's first frame
  }
  const char* add = "AAAA BBS<Enter>555-0000<Enter>2400<Enter>5<Enter>";
  ASSERT_EQ(s.Run(add), -1);
  EXPECT_EQ(s.Row(10), ListLine("01", "AAA BBS", "555-0000", "2400", " 5"));
  EXPECT_EQ(s.Row(11).substr(0, 13), "02     LAST  ");
  EXPECT_EQ(s.Row(12).substr(0, 13), "03     MIDDLE");
  EXPECT_EQ(s.Row(13), FreeLine("04"));  // the prompt window is gone
  EXPECT_EQ(s.Run(std::string(add) + "<Esc>"), 0);
  // The delay typed as "5" is stored with a blank on both sides, and the entries are written in
  // sorted order, not in the order of the old file.
  EXPECT_EQ(s.Read("twk.dt2"), EntryLines("AAA BBS", "555-0000", " 5 ", "2400") +
                                   EntryLines("LAST", "3", " 10 ", "1200") +
                                   EntryLines("MIDDLE", "2", " 30 ", "9600"));
  // Saving leaves no temporary or backup file in the directory.
  EXPECT_EQ(s.t->dir.Names(), (std::vector<std::string>{"twk.dt1", "twk.dt2"}));
}

// E and a number opens the entry in the four fields of Add, each holding its value; Enter keeps
// a field, a change is saved as an Add is, the entry sorted back into place by its name.
TEST(DirectoryTest, EEditsAnEntryInPlace) {
  const std::string dt2 = EntryLines("ALPHA", "555-0001", " 30 ", "9600") +
                          EntryLines("BRAVO", "ftps://bravo.example.org/qwk", " 5 ", "2400") +
                          EntryLines("CHARLIE", "555-0003", " 1.5 ", "300");
  {
    Session s(dt2);
    ASSERT_EQ(s.Run("e2<Enter>"), -1);
    EXPECT_RUN(s.video(), 12, 26, "╔[ Name ]═", Attr(11, 0));
    EXPECT_RUN(s.video(), 13, 28, "BRAVO", Attr(11, 0));
    ASSERT_EQ(s.Run("e2<Enter><Enter>"), -1);
    EXPECT_EQ(TextAt(s.video(), 13, 28, 26), "ps://bravo.example.org/qwk");  // its end in view
    ASSERT_EQ(s.Run("e2<Enter><Enter><Enter><Enter>"), -1);
    EXPECT_RUN(s.video(), 13, 28, "5", Attr(11, 0));
  }
  struct Case {
    const char* keys;  // after the entry's number and Enter
    std::string saved;
  };
  const Case cases[] = {
      // A new name, the other fields kept: sorted after CHARLIE, saved whole.
      {"<Bksp><Bksp><Bksp><Bksp><Bksp>DELTA<Enter><Enter><Enter><Enter>",
       EntryLines("ALPHA", "555-0001", " 30 ", "9600") +
           EntryLines("CHARLIE", "555-0003", " 1.5 ", "300") +
           EntryLines("DELTA", "ftps://bravo.example.org/qwk", " 5 ", "2400")},
      // The baud rate and the delay changed.
      {"<Enter><Enter><Bksp><Bksp><Bksp><Bksp>1200<Enter><Bksp>9<Enter>",
       EntryLines("ALPHA", "555-0001", " 30 ", "9600") +
           EntryLines("BRAVO", "ftps://bravo.example.org/qwk", " 9 ", "1200") +
           EntryLines("CHARLIE", "555-0003", " 1.5 ", "300")},
      // A name of nothing: the entry leaves the directory, the one after it stays.
      {"<Bksp><Bksp><Bksp><Bksp><Bksp><Enter><Enter><Enter><Enter>",
       EntryLines("ALPHA", "555-0001", " 30 ", "9600") +
           EntryLines("CHARLIE", "555-0003", " 1.5 ", "300")},
  };
  for (const Case& c : cases) {
    Session s(dt2);
    EXPECT_EQ(s.Run(std::string("e2<Enter>") + c.keys + "<Esc>"), 0) << c.keys;
    EXPECT_EQ(s.Read("twk.dt2"), c.saved) << c.keys;
  }
  // Nothing changes for Enter in every field (a delay the field cannot hold, 1.5, is kept), Esc
  // in a field, or a number of no entry; twk.dt2 is not even written.
  for (const char* keys : {"e3<Enter><Enter><Enter><Enter><Enter>", "e2<Enter>X<Enter><Enter><Esc>",
                           "e4<Enter>", "e0<Enter>", "e<Esc>", "e<Enter>"}) {
    Session s(dt2);
    EXPECT_EQ(s.Run(std::string(keys) + "<Esc>"), 0) << keys;
    EXPECT_TRUE(s.Untouched()) << keys;
  }
}

// The phone-number field takes a board's address of up to 128 characters, shown by its end
// within the prompt's columns 28-54, kept whole in the file; a telephone number keeps its 25.
TEST(DirectoryTest, TheNumberFieldTakesALongAddressAndScrolls) {
  const std::string address = "ftps://qwk.longer-example-board.org:2121/x";
  const std::string longest = "http://" + std::string(115, 'b') + ".org/x";  // 128 characters
  struct Case {
    std::string typed;
    std::string kept;
    std::string shown;  // from column 28 while the prompt is open, the cursor after it
  };
  const Case cases[] = {
      {address, address, address.substr(address.size() - 26)},
      {longest + "yz", longest, longest.substr(longest.size() - 26)},
      {std::string(30, '5'), std::string(25, '5'), std::string(25, '5')},
      {"+1 (555) 123-4567 ext. 89", "+1 (555) 123-4567 ext. 89", "+1 (555) 123-4567 ext. 89"},
      {address + "<Bksp><Bksp>yz", address.substr(0, address.size() - 2) + "yz",
       (address.substr(0, address.size() - 2) + "yz").substr(address.size() - 26)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Session s("");
    ASSERT_EQ(s.Run("aBOARD<Enter>" + c.typed), -1);
    EXPECT_EQ(TextAt(s.video(), 13, 28, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_RUN(s.video(), 13, 55, "║", Attr(11, 0));  // the frame stays
    EXPECT_EQ(s.Run("aBOARD<Enter>" + c.typed + "<Enter>2400<Enter>5<Enter><Esc>"), 0);
    EXPECT_EQ(s.Read("twk.dt2"), EntryLines("BOARD", c.kept, " 5 ", "2400"));
  }
}

// "?" and F1 name the keys of the main screen and of the User Parameters screen; any key
// closes the window and the screen is as it was.
TEST(DirectoryTest, HelpKeysNameTheKeysOfEachScreen) {
  struct Case {
    const char* screen;
    const char* keys;
    const char* first_key;  // the first row of the window, from column 17
  };
  const Case cases[] = {{"main screen", "", "A"}, {"user parameters", "c", "C"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    Session s(EntryLines("BOARD"));
    for (const char* help : {"?", "<F1>"}) {
      ASSERT_EQ(s.Run(std::string(c.keys) + help), -1);
      std::string screen = ScreenText(s.video(), 1, 25);
      EXPECT_NE(screen.find("[ Keys ]"), std::string::npos) << help << screen;
      EXPECT_NE(screen.find("?, F1"), std::string::npos) << help << screen;
    }
    ASSERT_EQ(s.Run(c.keys), -1);
    std::string before = ScreenText(s.video(), 1, 25);
    ASSERT_EQ(s.Run(std::string(c.keys) + "?z"), -1);
    EXPECT_EQ(ScreenText(s.video(), 1, 25), before);
  }
}

TEST(DirectoryTest, UpperCaseSortsFirstWhenTheFileIsWrittenBack) {
  Session s(EntryLines("b") + EntryLines("B"));
  // The four empty answers store nothing, yet the Add counts as a change, and that is what makes
  // the program write the sorted file.
  EXPECT_EQ(s.Run("A<Enter><Enter><Enter><Enter><Esc>"), 0);  // an empty entry is no entry
  EXPECT_EQ(s.Read("twk.dt2"), EntryLines("B") + EntryLines("b"));
}

TEST(DirectoryTest, EscInAnyAddPromptDiscardsTheEntry) {
  Session s(EntryLines("OLD"));
  // One script for each of the four prompts; in the last, Esc comes after a delay was typed but
  // before Enter confirmed it.
  for (std::string script : {"a<Esc>", "aNEW<Enter><Esc>", "aNEW<Enter>1<Enter><Esc>",
                             "aNEW<Enter>1<Enter>2400<Enter>5<Esc>"}) {
    ASSERT_EQ(s.Run(script), -1) << script;
    EXPECT_EQ(s.Row(11), FreeLine("02")) << script;
    // Row 13 lies inside the area of the prompt window, so a clean free line there shows that the
    // window was removed.
    EXPECT_EQ(s.Row(13), FreeLine("04")) << script;
    EXPECT_EQ(s.Run(script + "<Esc>"), 0) << script;
    EXPECT_TRUE(s.Untouched()) << script;
  }
}

TEST(DirectoryTest, DeleteClosesTheGap) {
  Session s(Names('A', 'G'));
  ASSERT_EQ(s.Run("d"), -1);
  EXPECT_RUN(s.video(), 12, 29, "╔[ Entry to Delete ]═", Attr(11, 0));
  EXPECT_RUN(s.video(), 13, 39, "▌", Attr(11, 0));
  // Slot n of the first page is on row 9 + n. With E gone from slot 5, F moves up to row 14, G to
  // row 15, and slot 7 becomes free.
  ASSERT_EQ(s.Run("d5<Enter>"), -1);
  EXPECT_EQ(s.Row(14).substr(0, 8), "05     F");
  EXPECT_EQ(s.Row(15).substr(0, 8), "06     G");
  EXPECT_EQ(s.Row(16), FreeLine("07"));
  EXPECT_EQ(s.Run("d5<Enter>D1<Enter><Esc>"), 0);
  EXPECT_EQ(s.Read("twk.dt2"), Names('B', 'D') + Names('F', 'G'));
}

TEST(DirectoryTest, DeleteOutOfRangeOrCancelledChangesNothing) {
  Session s(EntryLines("A") + EntryLines("B"));
  std::string screen = ScreenText(s.video(), 1, 25);
  // Tries zero, an empty answer, the first number above the 100 slots, the largest that three
  // digits allow, and Esc after valid digits. In "d1x" the x is ignored, and Esc then cancels.
  const char* keys = "d0<Enter>d<Enter>d101<Enter>d999<Enter>d12<Esc>d1x<Esc>";
  ASSERT_EQ(s.Run(keys), -1);
  EXPECT_EQ(ScreenText(s.video(), 1, 25), screen);
  EXPECT_EQ(s.Run(std::string(keys) + "<Esc>"), 0);
  EXPECT_TRUE(s.Untouched());
}

TEST(DirectoryTest, DeletingAFreeSlotStillCountsAsAChange) {
  Session s(EntryLines("B") + EntryLines("A"));
  EXPECT_EQ(s.Run("d50<Enter><Esc>"), 0);
  EXPECT_EQ(s.Read("twk.dt2"), EntryLines("A") + EntryLines("B"));
  // A different inode shows that saving put a new file in place of the old one.
  EXPECT_NE(s.InodeOf(), s.inode);
}

TEST(DirectoryTest, PagesTurnBothWaysWithWrap) {
  Session s(EntryLines("A"));
  struct Case {
    const char* keys;
    const char* first_slot;
  };
  // The 100 slots make ten pages of ten, so nine PgDn from the first page reach slot 91 and the
  // tenth wraps to 01.
  const Case cases[] = {{"<PgUp>", "91"},
                        {"<PgDn>", "11"},
                        {"<PgUp><PgDn>", "01"},
                        {"<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>", "91"},
                        {"<PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>", "01"},
                        {"<PgUp><PgUp>", "81"}};
  for (const Case& c : cases) {
    ASSERT_EQ(s.Run(c.keys), -1);
    EXPECT_EQ(s.Row(10).substr(0, 3), std::string(c.first_slot) + " ") << c.keys;
  }
  // The last page holds the one slot number of three digits, which starts in the same column as
  // the others.
  ASSERT_EQ(s.Run("<PgUp>"), -1);
  EXPECT_EQ(s.Row(19), FreeLine("100"));
  EXPECT_EQ(s.Row(18), FreeLine("99"));
}

TEST(DirectoryTest, AFullDirectoryRefusesAdd) {
  Session s(Numbered(100, 100));
  ASSERT_EQ(s.Run("<PgUp>"), -1);
  EXPECT_EQ(s.Row(19).substr(0, 12), "100     N199");
  std::string screen = ScreenText(s.video(), 1, 25);
  ASSERT_EQ(s.Run("<PgUp>a"), -1);  // no prompt: the main loop waits again
  EXPECT_EQ(ScreenText(s.video(), 1, 25), screen);
  // Esc ends the program at once. Had the Add opened a prompt, this Esc would have cancelled the
  // prompt and Run would have answered -1.
  EXPECT_EQ(s.Run("<PgUp>a<Esc>"), 0);
  EXPECT_TRUE(s.Untouched());
}

TEST(DirectoryTest, MoreThan100EntriesAreNoticedAndKeptUntilAChange) {
  Session s(Numbered(100, 103));
  EXPECT_RUN(s.video(), 22, 7, "TWK.DT2 holds 3 entries not shown here; a change keeps them",
             Attr(14, 0));
  // The User Parameters screen clears it; the main screen brings it back.
  ASSERT_EQ(s.Run("c"), -1);
  EXPECT_EQ(TextAt(s.video(), 22, 7, 7), "       ");
  // In the User Parameters screen "d" leads back to the directory, where Esc then ends the
  // program.
  ASSERT_EQ(s.Run("cd"), -1);
  EXPECT_RUN(s.video(), 22, 7, "TWK.DT2 holds 3 entries", Attr(14, 0));
  EXPECT_EQ(s.Run("cd<Esc>"), 0);
  EXPECT_TRUE(s.Untouched());  // no change: every entry stays
  // Deleting slot 1 removes N100; N101 to N202 remain, 102 entries, of which the last three were
  // not on screen.
  EXPECT_EQ(s.Run("d1<Enter><Esc>"), 0);
  EXPECT_EQ(s.Read("twk.dt2"), Numbered(101, 102));  // the hidden three are kept
}

// The list stops at the empty name, so A behind it is hidden. The notice counts A but not the
// empty entry, and uses the singular.
TEST(DirectoryTest, AnEmptyNameEndsTheListAndTheNoticeSaysSo) {
  Session s(EntryLines("B") + EntryLines("") + EntryLines("A"));
  EXPECT_EQ(s.Row(10).substr(0, 8), "01     B");
  EXPECT_EQ(s.Row(11), FreeLine("02"));
  EXPECT_EQ(s.Row(12), FreeLine("03"));
  EXPECT_RUN(s.video(), 22, 7, "TWK.DT2 holds 1 entry not shown here; a change keeps it",
             Attr(14, 0));
  EXPECT_EQ(s.Run("<Esc>"), 0);
  EXPECT_TRUE(s.Untouched());
}

TEST(DirectoryTest, ANameOfBlanksIsNoEntry) {
  // Typed: the slot stays free and nothing of it is written.
  Session s(EntryLines("B"));
  // The name typed is three blanks; the other fields are filled to show that they do not save the
  // entry.
  const char* add = "a   <Enter>555<Enter>2400<Enter>5<Enter>";
  ASSERT_EQ(s.Run(add), -1);
  EXPECT_EQ(s.Row(10).substr(0, 8), "01     B");
  EXPECT_EQ(s.Row(11), FreeLine("02"));
  EXPECT_EQ(s.Run(std::string(add) + "<Esc>"), 0);
  EXPECT_EQ(s.Read("twk.dt2"), EntryLines("B"));
  // Read from quotes: it ends the directory like an empty name, and is not written back.
  Session quoted(EntryLines("B") + EntryLines("\"   \"") + EntryLines("A"));
  EXPECT_EQ(quoted.Row(11), FreeLine("02"));
  // Deleting free slot 5 forces a write without removing an entry, so the file shows what a save
  // keeps: the blank name is dropped and the hidden A is sorted in before B.
  EXPECT_EQ(quoted.Run("d5<Enter><Esc>"), 0);
  EXPECT_EQ(quoted.Read("twk.dt2"), EntryLines("A") + EntryLines("B"));
}

TEST(DirectoryTest, EveryEntryOfALongFileIsKeptAcrossAChange) {
  Session s(Numbered(100, 300));
  EXPECT_RUN(s.video(), 22, 7, "TWK.DT2 holds 200 entries not shown here; a change keeps them",
             Attr(14, 0));
  // The Delete has to come first, since an Add is refused while 100 slots are in use. N100 goes,
  // and N0 sorts before N101 because "0" is below "1".
  EXPECT_EQ(s.Run("d1<Enter>aN0<Enter>1<Enter>2400<Enter>5<Enter><Esc>"), 0);
  EXPECT_EQ(s.Read("twk.dt2"), EntryLines("N0", "1", " 5 ", "2400") + Numbered(101, 299));
  // Behind an empty name: an Add fills the free slot but brings no hidden entry into view, and
  // the notice stays as it was.
  Session behind(EntryLines("B") + EntryLines("") + EntryLines("A"));
  ASSERT_EQ(behind.Run("aC<Enter><Enter><Enter><Enter>"), -1);
  EXPECT_EQ(behind.Row(10).substr(0, 8), "01     B");
  EXPECT_EQ(behind.Row(11).substr(0, 8), "02     C");
  EXPECT_EQ(behind.Row(12), FreeLine("03"));
  EXPECT_RUN(behind.video(), 22, 7, "TWK.DT2 holds 1 entry not shown here; a change keeps it",
             Attr(14, 0));
  EXPECT_EQ(behind.Run("aC<Enter><Enter><Enter><Enter><Esc>"), 0);
  // The hidden A takes its sorted place in the file although it was not shown. A delay left empty
  // is stored as 0, while an empty phone and baud rate stay empty.
  EXPECT_EQ(behind.Read("twk.dt2"),
            EntryLines("A") + EntryLines("B") + EntryLines("C", "", " 0 ", ""));
}

// Without the quotes a comma would end the value. They are absent on screen and have to be put
// back on saving.
TEST(DirectoryTest, QuotedValuesReadBackAfterAChange) {
  const std::string quoted = EntryLines("\"Smith, Jones BBS\"", "\"555-1234,,9\"", " 5 ", "2400");
  Session s(quoted + EntryLines("ZED"));
  EXPECT_EQ(s.Row(10), ListLine("01", "Smith, Jones BBS", "555-1234,,9", "2400", " 5"));
  // Deleting ZED forces the write; the remaining entry must come out byte for byte as it went in.
  EXPECT_EQ(s.Run("d2<Enter><Esc>"), 0);
  EXPECT_EQ(s.Read("twk.dt2"), quoted);
  std::vector<DirectoryEntry> entries = ReadDialingDirectory(s.t->pc.dos);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (DirectoryEntry{"Smith, Jones BBS", "555-1234,,9", "2400", 5}));
}

// " 1234567" takes eight cells from column 71, so its last digit covers the window's side at
// column 78. Turning the page has to redraw that side as well as blank columns 71 to 77.
TEST(DirectoryTest, ALongDelayIsShownWholeAndPagingRestoresTheFrame) {
  Session s(EntryLines("A", "1", " 1234567 ", "2400") + EntryLines("B", "2", " 100 ", "9600"));
  EXPECT_RUN(s.video(), 10, 71, " 1234567", Attr(11, 0));  // over the window's side
  EXPECT_RUN(s.video(), 11, 71, " 100", Attr(11, 0));
  ASSERT_EQ(s.Run("<PgDn>"), -1);
  EXPECT_RUN(s.video(), 10, 78, "║", Attr(13, 0));
  EXPECT_EQ(TextAt(s.video(), 10, 71, 7), "       ");
}

TEST(DirectoryTest, AnUnreadableUserFileKeepsTheDirectoryChanges) {
  // The user file has one line only, so reading the parameters that follow runs past its end when
  // "c" opens their screen.
  Session s(EntryLines("A") + EntryLines("B"), "JOHN\r\n");
  try {
    s.Run("d1<Enter>c");
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_STREQ(e.what(), "Input past end of file");
  }
  EXPECT_EQ(s.Read("twk.dt2"), EntryLines("B"));  // the Delete was saved first
  // This run starts from the original directory again and makes no change before the error, so
  // there is nothing to save.
  EXPECT_THROW(s.Run("c"), RuntimeError);
  EXPECT_TRUE(s.Untouched());  // nothing changed, nothing written
  // Once the screen is gone the user reads that the changes were saved, and only then.
  for (const char* keys : {"d1<Enter>c", "c"}) {
    TestPc t(keys);
    t.dir.Write("twk.dt1", "JOHN\r\n");
    t.dir.Write("twk.dt2", EntryLines("A") + EntryLines("B"));
    std::vector<std::string> notes;
    // The notes are filled through the reference and so remain readable after the exception has
    // left RunSetup.
    EXPECT_THROW(RunSetup(t.pc, notes), RuntimeError);
    EXPECT_EQ(
        notes,
        std::string_view(keys) == "c"
            ? std::vector<std::string>{}
            : std::vector<
                  std::string>{"the changes to the dialing directory were saved in twk.dt2 first"})
        << keys;
  }
}

}  // namespace
}  // namespace twk::test
