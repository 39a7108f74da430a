// SPDX-License-Identifier: MIT
// What the caller asks of a board besides replies: the changes of the conferences, kept among the
// replies waiting for it, and the files marked for download, in a file of their own.

#include "formats/board_requests.h"

#include <gtest/gtest.h>

#include "formats/file_marks.h"
#include "formats/reply_store.h"
#include "platform/headless/scratch_dir.h"
#include "tests/support/reply_print.h"

namespace twk {
namespace {

using Kind = ConferenceChange::Kind;

// Equal on every call, so a test can store one copy and compare what it reads back with another.
// Its conference, 3, is none of those the changes below name.
Reply AReply() {
  return {"r1", 3, "All", "Dorian", "Hello", "", "03-14-24", "21:07", {"text"}};
}

TEST(ConferenceChanges, WaitBesideTheRepliesAndReadBackWhole) {
  // The last number of a change counts messages and matters to `kAddLast` alone: 50 is written as
  // "ADD -50". The other kinds carry 0, which must come back as 0 for the entries to compare
  // equal.
  const WaitingEntries waiting{
      {AReply()},
      {{"c1", 7, Kind::kAdd, 0}, {"c2", 260, Kind::kDrop, 0}, {"c3", 0, Kind::kAddLast, 50}}};
  const std::string bytes = EncodeWaiting(waiting);
  // The text is taken from c3 to the end of the bytes, so this also shows that changes follow the
  // replies and that nothing comes after the last one.
  EXPECT_EQ(bytes.substr(bytes.find("Change: c3")),
            "Change: c3\r\nConference: 0\r\nAction: ADD -50\r\n");
  EXPECT_EQ(DecodeWaiting(bytes), waiting);
  // A file of replies alone reads as it did; one with changes is no file of replies alone.
  EXPECT_EQ(DecodeReplies(EncodeReplies(waiting.replies)), waiting.replies);
  EXPECT_FALSE(DecodeReplies(bytes).has_value());

  const std::string change = "Change: c\r\nConference: 7\r\nAction: ";
  // Each action has one thing wrong: a count of 0, a count of 10000, no count, no minus sign,
  // lower case, an unknown word, a trailing space.
  for (std::string action : {"ADD -0", "ADD -10000", "ADD -", "ADD 5", "add", "RESET", "DROP "}) {
    SCOPED_TRACE(action);
    EXPECT_FALSE(DecodeWaiting(change + action + "\r\n").has_value());
  }
  // One bad entry makes the whole decode fail, with no partial result. Here it is a conference one
  // above 65535, then an empty id, then a last line without its line end, as a file cut short
  // would have.
  EXPECT_FALSE(DecodeWaiting("Change: c\r\nConference: 65536\r\nAction: ADD\r\n").has_value());
  EXPECT_FALSE(DecodeWaiting("Change: \r\nConference: 1\r\nAction: ADD\r\n").has_value());
  EXPECT_FALSE(DecodeWaiting(change + "ADD").has_value());
}

TEST(ConferenceChanges, OnePerConferenceAndOnlyThoseSentAsTheyWereGo) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  // The reply shares the waiting entries with the changes, so the checks below also show that
  // working on changes leaves it in place.
  KeepReply(dos, "HISPA", AReply());
  const ConferenceChange add{"c1", 7, Kind::kAdd, 0};
  const ConferenceChange drop{"c2", 9, Kind::kDrop, 0};
  KeepChange(dos, "HISPA", add);
  KeepChange(dos, "HISPA", drop);
  // Its id is new but its conference is that of c1. The conference decides what is replaced, and
  // the newer change takes the old one's position, ahead of the drop.
  const ConferenceChange again{"c3", 7, Kind::kAddLast, 20};
  KeepChange(dos, "HISPA", again);  // in the place of the add
  EXPECT_EQ(WaitingChanges(dos, "HISPA"), (std::vector<ConferenceChange>{again, drop}));
  EXPECT_EQ(WaitingReplies(dos, "HISPA"), std::vector<Reply>{AReply()});

  // Sent: the add (changed since) and the drop.
  EXPECT_EQ(RemoveSentChanges(dos, "HISPA", std::vector<ConferenceChange>{add, drop}), 1u);
  // Only the drop matched a waiting change, hence the 1 above. The add sent for conference 7 no
  // longer equals the `kAddLast` that took its place, so the newer request stays for the next
  // call; matching by conference alone would lose it.
  EXPECT_EQ(WaitingChanges(dos, "HISPA"), std::vector<ConferenceChange>{again});
  // The change for conference 9 went with those sent, so there is nothing left to undo.
  EXPECT_FALSE(UndoChange(dos, "HISPA", 9));
  EXPECT_TRUE(UndoChange(dos, "HISPA", 7));
  EXPECT_EQ(WaitingForBoard(dos, "HISPA"), (WaitingEntries{{AReply()}, {}}));
  RemoveSentReplies(dos, "HISPA", std::vector<Reply>{AReply()});
  // With the last reply gone and no changes left, the file itself is removed, not kept empty.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST(FileMarks, MarkedOnceUnmarkedByTheSameKeyAndTheLastTakesTheFile) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  const MarkedFile in_main{"(1) MAIN (1) Utilities", "MAIN", "Utilities", "unpack.bas", "12.8K"};
  // The same file name in another library and directory is a mark of its own: toggling it adds a
  // second entry and leaves the first.
  MarkedFile same_name = in_main;
  same_name.area = "(2) GAMES (4) Dos/Windows";
  same_name.library = "GAMES";
  same_name.directory = "Dos/Windows";
  same_name.requested = true;
  EXPECT_TRUE(ToggleMark(dos, "HISPA", in_main));
  EXPECT_TRUE(ToggleMark(dos, "HISPA", same_name));
  EXPECT_EQ(MarkedFiles(dos, "HISPA"), (std::vector<MarkedFile>{in_main, same_name}));
  // Runs on into the first line of the second entry, to pin that entries follow each other with no
  // blank line between.
  const std::string first =
      "File: unpack.bas\r\nArea: (1) MAIN (1) Utilities\r\nLibrary: MAIN\r\nDirectory: "
      "Utilities\r\nSize: 12.8K\r\nMissed: 0\r\nRequested: no\r\nFile: unpack.bas\r\n";
  EXPECT_EQ(dir.Read("HISPA.GET").substr(0, first.size()), first);
  EXPECT_EQ(DecodeMarks(EncodeMarks({same_name})), std::vector<MarkedFile>{same_name});
  // `ToggleMark` returns whether the file is marked afterwards: true twice above, false now that
  // the same mark is taken off.
  EXPECT_FALSE(ToggleMark(dos, "HISPA", in_main));
  EXPECT_EQ(MarkedFiles(dos, "HISPA"), std::vector<MarkedFile>{same_name});
  Unmark(dos, "HISPA", same_name);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  // Unmarking when no file is there neither throws nor creates one.
  Unmark(dos, "HISPA", same_name);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});

  // An entry cut after its first line. Both calls throw instead of taking it for an empty list,
  // and the toggle does so before writing, so the damaged file keeps its bytes.
  dir.Write("HISPA.GET", "File: x\r\n");
  EXPECT_THROW(MarkedFiles(dos, "HISPA"), DamagedMarks);
  EXPECT_THROW(ToggleMark(dos, "HISPA", in_main), DamagedMarks);
  EXPECT_EQ(dir.Read("HISPA.GET"), "File: x\r\n");
}

TEST(FileMarks, AListedSizeStandsForTheBytesItRoundsFrom) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::int64_t, std::int64_t>> range;
  };
  // A plain number is exact. With a unit, the range reaches one step of the last digit shown to
  // either side, rounded outwards to whole bytes: 12.7 x 1024 = 13004.8 gives 13004 and 12.9 x
  // 1024 = 13209.6 gives 13210. With no decimals the step is a whole unit, so 2M spans 1M to 3M.
  const Case cases[] = {
      {"3007769", {{3007769, 3007769}}},
      {"+1861571", {{1861571, 1861571}}},
      {"  12.8K", {{13004, 13210}}},  // 12.7K to 12.9K
      {"2M", {{1048576, 3145728}}},
      {"1.5G", {{1503238553, 1717986919}}},
      {"7.9k", {{7987, 8192}}},
      {"K", std::nullopt},
      {"12.K", std::nullopt},
      {"1.2.3M", std::nullopt},
      {"12X", std::nullopt},
      {"", std::nullopt},
      {"-5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<SizeRange> got = ListedSize(c.text);
    // An assertion, not an expectation: it leaves the test on a mismatch, so `c.range` is never
    // dereferenced empty below.
    ASSERT_EQ(got.has_value(), c.range.has_value());
    if (got) {
      EXPECT_EQ(got->low, c.range->first);
      EXPECT_EQ(got->high, c.range->second);
    }
  }
}

}  // namespace
}  // namespace twk

namespace twk {
namespace {

using Kind = ConferenceChange::Kind;

// The changes and requests as each board takes them: TODOOR.EXT for QWKE, else messages to
// the control name; requests in conference 0, only of names a request can hold.
TEST(TellBoard, EachBoardIsToldByItsOwnRules) {
  const std::vector<ConferenceChange> changes{
      {"c1", 2, Kind::kDrop, 0}, {"c2", 3, Kind::kAdd, 0}, {"c3", 260, Kind::kAddLast, 5}};
  // Only the first name can be asked for. "FREQ " and 21 characters make 26, one more than the 25
  // a QWK header has for the subject, and the third name holds a space.
  const std::vector<MarkedFile> requests{{"", "", "", "TOOLS.ZIP", "5000"},
                                         {"", "", "", "a-name-of-21-letters.", "1"},
                                         {"", "", "", "two words", "1"}};
  struct Case {
    const char* what;
    bool qwke;
    std::string control;
    std::string to_door;
    std::vector<std::string> messages;  // conference, To, subject
    std::size_t told, asked;
  };
  // For QWKE the add of the last 5 messages takes two lines, AREA and RESET, yet counts as one
  // change told. By control message it is one subject, "ADD -5". MYSTICQWK gets a plain ADD
  // without the count, and the change still counts as told. With neither QWKE nor a control name
  // nothing is told.
  const Case cases[] = {
      {"QWKE",
       true,
       "SBBS",
       "AREA 2 D\r\nAREA 3 a\r\nAREA 260 a\r\nRESET 260 5\r\n",
       {"0 SBBS FREQ TOOLS.ZIP"},
       3,
       1},
      {"control messages",
       false,
       "SBBS",
       "",
       {"2 SBBS DROP", "3 SBBS ADD", "260 SBBS ADD -5", "0 SBBS FREQ TOOLS.ZIP"},
       3,
       1},
      {"ADD and DROP alone, no requests",
       false,
       "MYSTICQWK",
       "",
       {"2 MYSTICQWK DROP", "3 MYSTICQWK ADD", "260 MYSTICQWK ADD"},
       3,
       0},
      {"no changes, no requests", false, "", "", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardInfo info;
    info.qwke = c.qwke;
    info.control_name = c.control;
    // MYSTICQWK gets the same control types as SBBS, so the difference between those two cases
    // rests on the control name alone.
    if (!c.control.empty()) {
      info.control_types = {"ADD", "DROP"};
    }
    BoardTelling told = TellBoard(info, changes, requests, "01-05-27", "09:00");
    EXPECT_EQ(told.to_door, c.to_door);
    std::vector<std::string> messages;
    for (const Reply& message : told.messages) {
      messages.push_back(std::to_string(message.conference) + " " + message.to + " " +
                         message.subject);
      EXPECT_EQ(message.lines, std::vector<std::string>{""});  // one block of text
      EXPECT_EQ(message.date, "01-05-27");
    }
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(told.changes.size(), c.told);
    EXPECT_EQ(told.requests.size(), c.asked);
  }
}

}  // namespace
}  // namespace twk
