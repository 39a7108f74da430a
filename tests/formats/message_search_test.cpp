// SPDX-License-Identifier: MIT
// The conferences of stored messages and the search of the record files, against what the
// reader and the views show of the same files.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "formats/conferences.h"
#include "formats/text_search.h"
#include "platform/headless/scratch_dir.h"

namespace twk {
namespace {

TEST(ConferencesTest, OnlyAConfLineAsTheImportWritesItNamesAConference) {
  struct Case {
    std::string line;
    std::optional<int> number;
    std::string name;
  };
  const Case cases[] = {
      {"Conf: DOVE-Net General (3)", 3, "DOVE-Net General"},
      {"Conf: 7", 7, ""},
      {"Conf: 12" + std::string(72, ' '), 12, ""},  // as a text record pads it
      {"Conf: HispaMSX (Spain) (12)   ", 12, "HispaMSX (Spain)"},
      {"Conf: 2024 (5)", 5, "2024"},
      {"Conf:  (5)", 5, ""},
      {"Conf: 0", 0, ""},
      {"Conf: 65535", 65535, ""},
      {"Conf: 65536", std::nullopt, ""},
      {"Conf: 123456 (1)", 1, "123456"},
      {"Conf: NAME (1x)", std::nullopt, ""},
      {"Conf: NAME (999999)", std::nullopt, ""},
      {"Conf: NAME", std::nullopt, ""},
      {"Conf: (5)", std::nullopt, ""},
      {"Conf: -5", std::nullopt, ""},
      {"Conf:5", std::nullopt, ""},
      {"conf: 5", std::nullopt, ""},
      {" Conf: 5", std::nullopt, ""},
      {"Date: 01-15-26 10:00", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::optional<Conference> parsed = ParseConferenceLine(c.line);
    ASSERT_EQ(parsed.has_value(), c.number.has_value()) << '"' << c.line << '"';
    if (parsed) {
      EXPECT_EQ(parsed->number, *c.number) << c.line;
      EXPECT_EQ(parsed->name, c.name) << c.line;
    }
  }
}

// A message index and a text file written record by record: message n's text starts at
// links[n - 1]; text record r holds texts[r - 1] and links on to nexts[r - 1].
void WriteRecords(Dos& dos, const std::vector<MessageRecord>& messages,
                  const std::vector<TextRecord>& texts) {
  RecordFile index = dos.OpenRecords("KEY.003", kMessageRecordLength);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    index.Put(static_cast<std::int64_t>(i) + 1, messages[i].Encode());
  }
  RecordFile text = dos.OpenRecords("KEY.004", kTextRecordLength);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    text.Put(static_cast<std::int64_t>(i) + 1, texts[i].Encode());
  }
}

MessageRecord At(std::int64_t link) {
  return {"1", link, "01-15-89", "subject", "JOHN DOE", "SYSOP"};
}

TEST(ConferencesTest, EachMessageHasTheConferenceOfItsFirstLine) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  // 4000 text records, so that first lines lie further apart than one read.
  std::vector<TextRecord> texts(4000, TextRecord{"text", 0});
  texts[0] = {"Conf: OLD NAME (9)", 2};
  texts[1] = {"Conf: OTHER (1)", 0};
  texts[2000] = {"Conf: 4", 0};
  texts[3998] = {"Conf: NEW NAME (9)", 0};
  texts[3999] = {"Conf: FIRST (1)", 0};
  texts[10] = {"Hello", 0};
  const std::vector<MessageRecord> messages = {
      At(4000),  // before the others in the text file
      At(1),    At(2001), At(11), At(0), At(4001), At(3999), At(2),
  };
  WriteRecords(dos, messages, texts);
  SystemRecords records(dos, "KEY");
  MessageConferences read = ReadConferences(records, 9);  // one more than the index holds
  ASSERT_EQ(read.conferences.size(), 3u);
  EXPECT_EQ(read.conferences[0].number, 1);
  EXPECT_EQ(read.conferences[0].name, "OTHER");  // the last message's name for it
  EXPECT_EQ(read.conferences[1].number, 4);
  EXPECT_EQ(read.conferences[1].name, "");
  EXPECT_EQ(read.conferences[2].number, 9);
  EXPECT_EQ(read.conferences[2].name, "NEW NAME");
  const std::vector<std::int32_t> expected = {kNoConference, 0, 2, 1, kNoConference, kNoConference,
                                              kNoConference, 2, 0};
  EXPECT_EQ(read.of_record, expected);
}

TEST(TextSearchTest, LettersMatchInEitherCaseWithinOneField) {
  struct Case {
    std::string text;
    std::string haystack;
    std::size_t at;
  };
  const Case cases[] = {
      {"doorknob", "The DoorKnob", 4},
      {"DOORKNOB", "the doorknob", 4},
      {"a\xA4o", "A\xA5O nuevo", 0},             // n with tilde, small and capital
      {"\x81\x82\x84", "\x9A\x90\x8E", 0},       // u diaeresis, e acute, a diaeresis
      {"\x87", "\x80", 0},                       // c cedilla
      {"a", "\xA0\x85\x83", std::string::npos},  // accented letters are other letters
      {"[", "{", std::string::npos},             // and no other byte has a case
      {"ab", "a", std::string::npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFinder(c.text).Find(c.haystack), c.at) << c.text;
  }

  // Records of 10 bytes: a field at 0-3 and one at 4-7, then two bytes of no field.
  const std::string records =
      "abXY"
      "ZWcd"
      "xy"  // "YZ" spans the two fields
      "qqqq"
      "wxya"
      "ab"  // "xy" in the second field
      "xyab"
      "qqqq"
      "xy"  // "xy" in the first field; "yz" spans records
      "zzzz"
      "zzzz"
      "xy";  // "xy" only outside the fields
  const RecordField fields[] = {{0, 4}, {4, 4}};
  struct Search {
    std::string text;
    std::vector<std::size_t> found;
  };
  const Search searches[] = {
      {"YZ", {}}, {"XY", {0, 1, 2}}, {"yz", {}}, {"ab", {0, 2}}, {"abxy", {0}}, {"q", {1, 2}},
  };
  for (const Search& search : searches) {
    std::vector<std::size_t> found;
    TextFinder(search.text).FindInRecords(records, 10, fields, found);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    EXPECT_EQ(found, search.found) << search.text;
  }
}

// MessagesHolding against what the views and the reader show: the header fields of the index,
// and the lines SystemRecords::MessageText follows, on chains of every shape: looping, shared,
// ending past the file, starting at 0 or past the file.
TEST(TextSearchTest, MessagesHoldingFindsWhatTheReaderShows) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  std::mt19937 random(20);
  auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  // Few lines hold a text, so that many chains run to their end without it.
  const char* words[] = {"the DoorKnob", "doorknob", "DOOR KNOB", "doorkno"};
  auto random_line = [&] { return pick(10) == 0 ? std::string(words[pick(4)]) : "plain text"; };
  const int kTexts = 600;
  std::vector<TextRecord> texts;
  for (int r = 1; r <= kTexts; ++r) {
    // Mostly on to the next record, sometimes anywhere (back, itself, past the end) or the end.
    int kind = pick(10);
    std::int64_t next = kind < 6 ? r + 1 : kind < 8 ? pick(kTexts + 20) : 0;
    texts.push_back({random_line() + std::string(pick(40), ' ') + "x", next});
  }
  // And for certain: a loop of two records and one of one, neither holding a text.
  texts.push_back({"plain", kTexts + 2});
  texts.push_back({"plain", kTexts + 1});
  texts.push_back({"plain", kTexts + 3});
  std::vector<MessageRecord> messages;
  for (int n = 1; n <= 300; ++n) {
    MessageRecord m = At(n > 298 ? kTexts + n - 297 : pick(kTexts + 10));
    m.subject = pick(20) == 0 ? "Re: doorknobs" : "Hello";
    m.from = pick(30) == 0 ? "DOORKNOB" : "SYSOP";
    m.number = std::to_string(n);
    messages.push_back(m);
  }
  WriteRecords(dos, messages, texts);
  SystemRecords records(dos, "KEY");
  const MessageIndex index = records.OpenMessageIndex();
  for (const char* text : {"doorknob", "DOOR", "xyzzy", "2"}) {
    TextFinder finder(text);
    std::vector<bool> expected(301, false);
    for (std::int64_t n = 1; n <= 300; ++n) {
      MessageRecord m = index.Get(n);
      bool holds = finder.In(m.number) || finder.In(m.date) || finder.In(m.subject) ||
                   finder.In(m.to) || finder.In(m.from);
      for (const std::string& line : records.MessageText(m.text_link)) {
        holds = holds || finder.In(line);
      }
      expected[static_cast<std::size_t>(n)] = holds;
    }
    EXPECT_EQ(MessagesHolding(records, finder, 300), expected) << text;
    // A count beyond the index reads the records there are.
    EXPECT_EQ(MessagesHolding(records, finder, 1000), expected) << text;
  }
}

TEST(TextSearchTest, FilesHoldingLooksAtTheNameAsWrittenAndTheDescription) {
  test::ScratchDir dir;
  Dos dos(dir.path());
  RecordFile index = dos.OpenRecords("KEY.002", kFileRecordLength);
  const FileRecord files[] = {
      {"DOORKNOBZIP", "1", "890115", "A file"},
      {"README     ", "1", "890115", "no extension"},
      {"OTHER   TXT", "1", "890115", "About doorknob.zip"},
      {"DOOR    ZIP", "1", "890115", "A door"},
  };
  for (std::size_t i = 0; i < std::size(files); ++i) {
    index.Put(static_cast<std::int64_t>(i) + 1, files[i].Encode());
  }
  const FileIndex read = SystemRecords(dos, "KEY").OpenFileIndex();
  struct Case {
    std::string text;
    std::vector<bool> holding;
  };
  const Case cases[] = {
      {"doorknob.zip", {false, true, false, true, false}},
      {"door.zip", {false, false, false, false, true}},
      {"knobzip", {false, true, false, false, false}},  // the name as stored
      {"readme", {false, false, true, false, false}},
      {"readme.", {false, false, false, false, false}},
      {"a file", {false, true, false, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilesHolding(read, TextFinder(c.text), 4), c.holding) << c.text;
  }
}

}  // namespace
}  // namespace twk
