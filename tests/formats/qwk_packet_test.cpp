// SPDX-License-Identifier: MIT
#include "formats/qwk_packet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/capture.h"
#include "formats/lead_lines.h"
#include "platform/headless/scratch_dir.h"
#include "tests/support/file_size_limit.h"

namespace twk {
namespace {

// The packets tools/make_packets.py builds, one for each pitfall.
std::string FixturePacket(std::string_view name) {
  std::ifstream in(std::string(TWK_BINARY_DIR) + "/packets/" + std::string(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A message as the import stores it: its record's fields and its text lines.
struct Stored {
  std::string number, date, to, from, subject;
  std::vector<std::string> lines;
};

std::vector<Stored> ReadAll(QwkPacket& packet) {
  std::vector<Stored> out;
  PacketMessages messages = packet.Messages();
  while (auto header = messages.NextMessage()) {
    Stored m{header->number, header->date, header->to, header->from, header->subject, {}};
    while (auto line = messages.NextText()) {
      m.lines.emplace_back(*line);
    }
    out.push_back(std::move(m));
  }
  return out;
}

const std::string kUser = "DORIAN VALECOURT";
const std::string kDate = "12-19-26";

Stored Note(std::string number, std::vector<std::string> lines) {
  return {std::move(number), kDate, kUser, "ADA QUILL", "A short note", std::move(lines)};
}

// 112 words of 7 characters and "xxxx", wrapped at the blank before the eleventh word.
std::vector<std::string> LongLineWrapped() {
  std::vector<std::string> out;
  std::string line;
  for (int i = 0; i < 112; ++i) {
    char word[8];
    std::snprintf(word, sizeof word, "word%03d", i);
    line += (line.empty() ? "" : " ") + std::string(word);
    if (i % 10 == 9) {
      out.push_back(std::exchange(line, std::string()));
    }
  }
  out.push_back(line + " xxxx");
  return out;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(QwkPacketTest, EveryMessageWhole) {
  const std::string main = "Conf: Main Board (0)";
  struct Case {
    std::string packet;
    std::vector<Stored> messages;
  };
  const Case cases[] = {
      {"LOWER.QWK", {Note("1", {main, "Lower-case member names."})}},
      {"LHA.QWK", {Note("60", {main, "From an LHA packet."})}},
      {"JUSTIFY.QWK",
       {Note("12", {main, "Numbers to the right."}), Note("13", {main, "Numbers to the left."})}},
      // Blanks at the end of an inner line stay; the last line needs no 0xE3.
      {"NOEND.QWK", {Note("2", {main, "Inner blanks stay   ", "", "Last line"})}},
      {"NULPAD.QWK", {Note("3", {main, "Padded with NULs."})}},
      {"LONG.QWK",
       {Note("4", Concat(Concat({main}, LongLineWrapped()),
                         {std::string(80, 'y'), std::string(20, 'y')}))}},
      {"KLUDGE.QWK",
       {{"5",
         kDate,
         kUser,
         "Bartholomew Quillfeather-Ashdown",
         "A subject far longer than twenty-five characters",
         {main, "From: Bartholomew Quillfeather-Ashdown",
          "Subject: A subject far longer than twenty-five characters", "Body after kludges."}},
        {"6", kDate, kUser, "ADA QUILL", "Plain", {main, "Body after a blank line."}},
        // A "To:" line that is not the header's value is text.
        {"7",
         kDate,
         kUser,
         "ADA QUILL",
         "Plain",
         {main, "To: the whole committee", "This first line is text."}}}},
      {"HEADERS.QWK",
       {{"8",
         kDate,
         "Dorian Valecourt of Westmarch",
         "Ada Quill",
         "The full subject that HEADERS.DAT keeps for us",
         {main, "To: Dorian Valecourt of Westmarch",
          "Subject: The full subject that HEADERS.DAT keeps for us", "Plain text."}},
        // UTF-8, where HEADERS.DAT says so: code page 437, "?" for what it cannot show.
        {"9", kDate, kUser, "ADA QUILL", "Caf\x82 - na\x8bve", {main, "Snow ? and caf\x82 - ok"}}}},
      {"CONFS.QWK",
       {Note("20", {"Conf: Three Hundred (300)", "In 300."}),
        Note("21", {"Conf: Seven (7)", "In 7."}), Note("22", {"Conf: Far Away (1000)", "In 1000."}),
        Note("23", {"Conf: 42", "In 42, not listed."})}},
      {"KILLED.QWK", {Note("30", {main, "Kept."}), Note("33", {main, "Kept too."})}},
      {"UNSORTED.QWK", {Note("80", {main, "One."}), Note("81", {main, "Two."})}},
      {"EMPTY.QWK", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    test::ScratchDir dir;
    dir.Write(c.packet, FixturePacket(c.packet));
    Dos dos(dir.path());
    QwkPacket packet(dos, c.packet);
    EXPECT_EQ(packet.board(), "Test Board");
    EXPECT_EQ(packet.Verify(), static_cast<std::int64_t>(c.messages.size()));
    std::vector<Stored> got = ReadAll(packet);
    ASSERT_EQ(got.size(), c.messages.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Stored& want = c.messages[i];
      SCOPED_TRACE(want.number);
      EXPECT_EQ(got[i].number, want.number);
      EXPECT_EQ(got[i].date, want.date);
      // Each value is cut to its field in the record.
      EXPECT_EQ(Fixed(got[i].to, 20), Fixed(want.to, 20));
      EXPECT_EQ(Fixed(got[i].from, 20), Fixed(want.from, 20));
      EXPECT_EQ(Fixed(got[i].subject, 23), Fixed(want.subject, 23));
      // Under the conference its date and time, then the values the record cuts, whole.
      std::vector<std::string> lines = want.lines;
      lines.insert(lines.begin() + 1, "Date: " + *ReadableDate(want.date, 2026) + " 21:04");
      EXPECT_EQ(got[i].lines, lines);
      for (const std::string& line : got[i].lines) {
        EXPECT_LE(line.size(), kTextWidth);
      }
    }
  }
}

TEST(QwkPacketTest, TheExamplePacket) {
  test::ScratchDir dir;
  std::ifstream in(std::string(TWK_SOURCE_DIR) + "/examples/packets/FERNHOLM.QWK",
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  dir.Write("FERNHOLM.QWK", bytes.str());
  Dos dos(dir.path());
  QwkPacket packet(dos, "FERNHOLM.QWK");
  EXPECT_EQ(packet.board(), "Fernholm Station");
  EXPECT_EQ(packet.control().Key(), "FERNHOLM");
  EXPECT_EQ(packet.control().date, "12-20-26");
  EXPECT_TRUE(packet.HasNewFiles());
  std::vector<Stored> got = ReadAll(packet);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[4].lines.at(0), "Conf: Retro Iron (260)");
  EXPECT_EQ(got[4].lines.at(1).substr(0, 5), "Date:");    // then the whole subject, two lines
  EXPECT_EQ(got[4].lines.at(4).substr(0, 7), "Dorian,");  // the kludge line is gone
}

TEST(QwkPacketTest, NewFilesOfAnEmptyPacket) {
  test::ScratchDir dir;
  dir.Write("EMPTY.QWK", FixturePacket("EMPTY.QWK"));
  Dos dos(dir.path());
  QwkPacket packet(dos, "EMPTY.QWK");
  ASSERT_TRUE(packet.HasNewFiles());
  TextIn in = packet.NewFiles();
  std::vector<FileRecord> files;
  while (auto line = in.NextLine()) {
    files.push_back(FileRecordOf(*line));
  }
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, "TIDES   TXT");
  EXPECT_EQ(files[0].size, "   1200");
  EXPECT_EQ(files[0].date, "261218");
  EXPECT_EQ(files[0].description, Fixed("Tide tables", 47));
  EXPECT_EQ(files[1].name, "MAPS    ZIP");
}

TEST(QwkPacketTest, BadPacketsNameTheirCause) {
  struct Case {
    std::string packet;
    std::string bytes;
    std::string cause;
  };
  const Case cases[] = {
      {"CUT.QWK", FixturePacket("CUT.QWK"), "MESSAGES.DAT cut short"},
      {"DAMAGED.QWK", FixturePacket("DAMAGED.QWK"), "Damaged archive"},
      {"NESTED.QWK", FixturePacket("NESTED.QWK"), "Packet inside a packet"},
      {"NODATE.QWK", FixturePacket("NODATE.QWK"), "No date in CONTROL.DAT"},
      {"TEXT.QWK", "This is a letter, not a packet.\r\n", "Damaged archive"},
      {"HALF.QWK", FixturePacket("LOWER.QWK").substr(0, 200), "Damaged archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    test::ScratchDir dir;
    dir.Write(c.packet, c.bytes);
    Dos dos(dir.path());
    try {
      QwkPacket packet(dos, c.packet);
      packet.Verify();
      ADD_FAILURE() << "no error";
    } catch (const PacketError& e) {
      EXPECT_EQ(std::string(e.what()), c.cause);
      EXPECT_LE(std::string(e.what()).size(), 26u);  // fits the status window
    }
  }
}

// What a packet comes to: its message count, or the cause and detail of its error.
struct Verdict {
  std::int64_t messages = -1;
  std::string cause, detail;
};

template <typename Read>
Verdict VerdictOf(Read read) {
  try {
    return {read(), "", ""};
  } catch (const PacketError& e) {
    return {-1, e.what(), e.detail()};
  }
}

// The check that keeps no member comes to what the reader and Verify come to, on every packet
// of the pitfalls (BLANKS.QWK's MESSAGES.DAT unpacks to 100 MB) and on packets damaged at each
// byte in turn (HEADERS.DAT and NEWFILES.DAT among them), and writes no file: it runs where no
// file may grow past 64 KB.
TEST(QwkPacketTest, CheckComesToWhatTheReaderDoesAndWritesNothing) {
  std::vector<std::pair<std::string, std::string>> packets;
  for (const char* name :
       {"LOWER.QWK",    "LHA.QWK",      "JUSTIFY.QWK", "NOEND.QWK",   "NULPAD.QWK",   "LONG.QWK",
        "KLUDGE.QWK",   "HEADERS.QWK",  "CONFS.QWK",   "KILLED.QWK",  "UNSORTED.QWK", "EMPTY.QWK",
        "SYNCFILE.QWK", "BLANKEND.QWK", "BLANKS.QWK",  "CUT.QWK",     "DAMAGED.QWK",  "MIDDLE.QWK",
        "FLAGEND.QWK",  "NESTED.QWK",   "NODATE.QWK",  "TWOMSGS.QWK", "TWOCTRL.QWK"}) {
    packets.emplace_back(name, FixturePacket(name));
  }
  packets.emplace_back("TEXT.QWK", "This is a letter, not a packet.\r\n");
  packets.emplace_back("HALF.QWK", FixturePacket("LOWER.QWK").substr(0, 200));
  for (const char* name : {"HEADERS.QWK", "EMPTY.QWK"}) {
    std::string whole = FixturePacket(name);
    for (std::size_t at = 0; at < whole.size(); ++at) {
      std::string damaged = whole;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x21);
      packets.emplace_back(std::string(name) + " damaged at " + std::to_string(at), damaged);
    }
  }
  for (const auto& [label, bytes] : packets) {
    SCOPED_TRACE(label);
    const std::string name = "TEST.QWK";
    test::ScratchDir dir;
    dir.Write(name, bytes);
    Dos dos(dir.path());
    Verdict read = VerdictOf([&] { return QwkPacket(dos, name).Verify(); });
    Verdict checked;
    {
      test::FileSizeLimit limit(64 << 10);
      checked = VerdictOf([&] { return QwkPacket::Check(dos.OpenFile(name)); });
    }
    EXPECT_EQ(checked.messages, read.messages);
    EXPECT_EQ(checked.cause, read.cause);
    EXPECT_EQ(checked.detail, read.detail);
  }
}

TEST(QwkPacketTest, ControlLines) {
  struct Case {
    std::string text;
    std::string name, id, date, time;
    std::map<int, std::string> conferences;
  };
  auto control = [](std::string name, std::string id_line, std::string when, std::string count,
                    std::string pairs) {
    return name + "\r\nTown\r\nPhone\r\nSysop\r\n" + id_line + "\r\n" + when +
           "\r\nUSER\r\n\r\n0\r\n0\r\n" + count + "\r\n" + pairs;
  };
  const Case cases[] = {
      {control("  Fernholm Station ", "0, FernH ", "12-20-2026,21:15:00", "1",
               "260\r\nRetro Iron\r\n3\r\nLighthouse\r\nHELLO\r\n"),
       "Fernholm Station",
       "FernH",
       "12-20-26",
       "21:15:00",
       {{3, "Lighthouse"}, {260, "Retro Iron"}}},
      // Two-digit years and no seconds; a comma would end the name when it is read back.
      {control("Joe's Place, since 1989", "12345,JOES", "01-02-99,08:30", "0", "0\r\nMain\r\n"),
       "Joe's Place",
       "JOES",
       "01-02-99",
       "08:30:00",
       {{0, "Main"}}},
      // Fewer conferences than line 11 promises; LF line ends.
      {"\"Quoted\nx\nx\nx\n0,Q\n12/31/2026,23:59:59\nU\n\n0\n0\n4\n5\nFive\n",
       "Quoted",
       "Q",
       "12-31-26",
       "23:59:59",
       {{5, "Five"}}},
      {control("Dateless", "0,D", "yesterday", "0", ""), "Dateless", "D", "", "00:00:00", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::ScratchDir dir;
    dir.Write("CONTROL.DAT", c.text);
    Dos dos(dir.path());
    TextIn in = dos.OpenInput("CONTROL.DAT");
    PacketControl got = ReadControl(in);
    EXPECT_EQ(got.board_name, c.name);
    EXPECT_EQ(got.bbs_id, c.id);
    EXPECT_EQ(got.date, c.date);
    EXPECT_EQ(got.time, c.time);
    EXPECT_EQ(got.conferences, c.conferences);
  }
}

TEST(QwkPacketTest, KeysAndNames) {
  EXPECT_EQ(BoardKey("FERNHOLM"), "FERNHOLM");
  EXPECT_EQ(BoardKey("The Quantum Hole"), "The_Quan");
  EXPECT_EQ(BoardKey("A/B.C*D?E"), "A_B_C_D_");
  EXPECT_EQ(BoardKey("\xAE\xAEPCBoard"), "__PCBoar");  // no invalid UTF-8 in a file name
  EXPECT_EQ(BoardKey("BBS"), "BBS");
  for (std::string_view name : {"FERNHOLM.QWK", "fernholm.qwk", "X.QW0", "x.Qw9"}) {
    EXPECT_TRUE(IsPacketName(name)) << name;
  }
  for (std::string_view name : {"FERNHOLM.QWA", "X.QW", "X.QWKK", ".QWK", "QWK", "X.REP"}) {
    EXPECT_FALSE(IsPacketName(name)) << name;
  }
}

// The text lines of a message text of these bytes.
std::vector<std::string> TextLines(std::string_view bytes) {
  MessageText text("TO", "FROM", "SUBJECT", false);
  text.Add(bytes);
  text.Finish();
  std::vector<std::string> lines;
  while (text.HasLine()) {
    lines.emplace_back(text.NextLine());
  }
  return lines;
}

TEST(MessageTextTest, LinesWrapAtTheLastBlankThatFits) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string a79(79, 'a');
  const std::string a80(80, 'a');
  const Case cases[] = {
      {a80, {a80}},
      // The blank right after 80 characters is where the line breaks.
      {a80 + " b", {a80, "b"}},
      {a79 + " bb", {a79, "bb"}},
      // A word longer than the record is cut inside.
      {a80 + "bb", {a80, "bb"}},
      {"x " + a80, {"x", a80}},
      {"", {}},
      {"\xe3\xe3", {"", ""}},
      {"one\xe3\x01MSGID: 1\xe3two", {"one", "two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextLines(c.text), c.lines);
  }
}

// Codes a terminal takes (ANSI sequences, Synchronet attribute codes) show nothing, tabs move
// to the next multiple of eight columns, and a line wraps at 80 columns of what is seen.
TEST(MessageTextTest, CodesAndTabsAsAPersonSeesThem) {
  const std::string seen(70, 's');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"\x1b[1m\x1b[34mRe\x1b[0m: lamp room", {"Re: lamp room"}},
      {"\x1b[1;33;44mColours\x1b[m and \x1b"
       "cplain",
       {"Colours and plain"}},
      {"\x01hBright \x01rred\x01n text", {"Bright red text"}},
      {"\x01YA line that begins with a code", {"A line that begins with a code"}},
      {"kept\xe3\x01MSGID: 1:2/3 abcd\xe3\x01PATH 1/2\xe3next", {"kept", "next"}},
      {"\tdocs/\tfiles", {"        docs/   files"}},
      {"ab\tc", {"ab      c"}},
      // Codes take no room: 70 seen and 10 more fit one line.
      {"\x1b[31m" + seen + "\x1b[0m \x01h123456789", {seen + " 123456789"}},
      // Two tabs to column 80; the line breaks at its last blank, as any line does.
      {seen + "\t\tx", {seen + "         ", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextLines(c.text), c.lines);
  }
}

}  // namespace
}  // namespace twk
