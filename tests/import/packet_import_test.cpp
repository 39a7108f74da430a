// SPDX-License-Identifier: MIT
// Packets of today's boards imported through the import's entry point: the board becomes a
// system, an existing one gets the new messages appended, a packet that cannot be read stays.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "formats/file_details.h"
#include "formats/file_marks.h"
#include "formats/reply_store.h"
#include "formats/system_db.h"
#include "platform/text_field.h"
#include "tests/support/as_nobody.h"
#include "tests/support/import_run.h"
#include "tests/support/packet_fixtures.h"

namespace twk {
namespace {

using test::ExamplePacket;
using test::Fixture;
using test::ImportAll;
using test::ImportDir;
using test::Lines;
using test::ScratchDir;

std::vector<std::string> Records(const std::string& bytes, std::size_t length) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + length <= bytes.size(); at += length) {
    out.push_back(bytes.substr(at, length));
  }
  return out;
}

TEST(PacketImportTest, APacketBecomesASystemOfItsOwn) {
  ImportDir t;
  t.dir.Write("FERNHOLM.QWK", ExamplePacket());
  EXPECT_EQ(FindPackets(t.dos), std::vector<std::string>{"FERNHOLM.QWK"});
  RecordedProgress progress = ImportAll(t.dos);

  EXPECT_EQ(test::LastStatusLines(progress, 9),
            (std::vector<std::string>{"", "Searching for new files", "3 new files found",
                                      "Appending new files", "", "Searching for new messages",
                                      "7 new messages found", "Appending new messages", ""}));
  EXPECT_EQ(progress.systems, std::vector<std::string>{"Fernholm Station"});
  // The packet is consumed; its board's files are named by the key the views derive, and its
  // DOOR.ID is kept in the board's folder.
  EXPECT_EQ(t.dir.Names(),
            (std::vector<std::string>{
                "FERNHOLM.001", "FERNHOLM.002", "FERNHOLM.003", "FERNHOLM.004", "FERNHOLM.005",
                "FERNHOLM.006", "FERNHOLM.BRD", "FERNHOLM.FIL", "FERNHOLM.FLD", "FERNHOLM.THR"}));
  // All of a first packet is new: the last connect date is that of its earliest message, so
  // that "since last on" lists every message it brought.
  EXPECT_EQ(t.dir.Read("FERNHOLM.001"),
            Lines({"Fernholm Station", "12-18-26", " 7 ", " 35 ", " 4 ", "0", "0", "0", "0", "0",
                   "12-20-26", "21:15:00", "0", "DORIAN VALECOURT", "FERNHOLM"}));
  std::vector<std::string> files = Records(t.dir.Read("FERNHOLM.002"), kFileRecordLength);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(FileRecord::Decode(files[0]).name, "LAMPLOG ZIP");
  EXPECT_EQ(FileRecord::Decode(files[2]).date, "261220");

  // Message 105 of conference 260: its kludge line gone, the conference first, then the date and
  // time and the subject the record cuts.
  std::vector<std::string> index = Records(t.dir.Read("FERNHOLM.003"), kMessageRecordLength);
  ASSERT_EQ(index.size(), 7u);
  MessageRecord m = MessageRecord::Decode(index[4]);
  EXPECT_EQ(m.number, Fixed("105", 6));
  EXPECT_EQ(m.to, Fixed("DORIAN VALECOURT", 20));
  EXPECT_EQ(m.subject, "Restoring an old XT: wh");
  std::vector<std::string> text = Records(t.dir.Read("FERNHOLM.004"), kTextRecordLength);
  std::vector<std::string> chain;
  for (std::int64_t next = m.text_link; next > 0;) {
    TextRecord line = TextRecord::Decode(text.at(static_cast<std::size_t>(next - 1)));
    chain.push_back(line.text.substr(0, line.text.find_last_not_of(' ') + 1));
    next = line.next;
  }
  EXPECT_EQ(chain, (std::vector<std::string>{
                       "Conf: Retro Iron (260)", "Date: Sat 2026-12-19 21:04",
                       "Subject: Restoring an old XT: which power supply is safe to reuse after "
                       "thirty",
                       "years?",
                       "Dorian, you asked about the XT. Replace the filter capacitors first; the",
                       "rest of the supply is usually fine. Mine has run for a month without a "
                       "smell."}));
}

// A board's own file-listing layout: only the file lines are files, each with its size in
// bytes, its own date or the packet's, and its description; the status counts the files.
TEST(PacketImportTest, NewFilesInTheLayoutBoardsWrite) {
  ImportDir world;
  const ScratchDir& dir = world.dir;
  dir.Write("SYNCFILE.QWK", Fixture("SYNCFILE.QWK"));
  RecordedProgress progress = ImportAll(world.dos);
  EXPECT_NE(test::StatusText(progress).find("5 new files found\n"), std::string::npos)
      << test::StatusText(progress);
  std::vector<std::string> records;
  for (const std::string& record : Records(dir.Read("TESTBRD.002"), kFileRecordLength)) {
    FileRecord file = FileRecord::Decode(record);
    records.push_back(file.name + "|" + file.size + "|" + file.date + "|" +
                      std::string(TrimmedView(file.description)));
  }
  EXPECT_EQ(records, (std::vector<std::string>{
                         "BIGDISK ISO|1258291|261201|A disk image",
                         "GAME_OK ZIP|1861571|200507|A game, patched to run past 1999.",
                         "allfilestxt|3007769|261220|List of all files on this board",
                         "termcfg zip|  28262|261220|No description given.",
                         "unpack  bas|  13107|261220|unpack.bas",
                     }));
}

// A listing in the board's own layout, of every kind of file line (tools/make_packets.py,
// listing_fixture), each name field once: every file line is stored, with its whole name and
// its area, and no other line is; the status counts as the listing's last line does.
TEST(PacketImportTest, EveryFileLineOfTheBoardsLayoutIsStored) {
  ImportDir world;
  const ScratchDir& dir = world.dir;
  dir.Write("LISTING.QWK", Fixture("LISTING.QWK"));
  std::vector<std::pair<std::string, std::string>> listed;  // name, area heading
  std::istringstream expected(Fixture("LISTING.TXT"));
  for (std::string line; std::getline(expected, line);) {
    listed.emplace_back(line.substr(0, line.find('\t')), line.substr(line.find('\t') + 1));
  }
  ASSERT_GT(listed.size(), 300u);
  RecordedProgress progress = ImportAll(world.dos);
  EXPECT_NE(test::StatusText(progress).find(std::to_string(listed.size()) + " new files found\n"),
            std::string::npos)
      << test::StatusText(progress);
  std::vector<std::string> records = Records(dir.Read("TESTBRD.002"), kFileRecordLength);
  ASSERT_EQ(records.size(), listed.size());
  FileDetailsFile details = FileDetailsFile::Open(world.dos, "TESTBRD");
  ASSERT_EQ(details.Count(), static_cast<std::int64_t>(listed.size()));
  std::map<std::string, std::string> stored;  // whole name to area heading
  for (const std::string& record : records) {
    FileDetails file = details.Of(file_record::kName.In(record));
    const FileArea* area = details.AreaOf(file);
    stored[file.name] = area != nullptr ? area->heading : "";
  }
  const std::map<std::string, std::string> wanted(listed.begin(), listed.end());
  EXPECT_EQ(stored, wanted);
}

// The files a board listed before keep their whole names and areas when a second packet lists
// others; a file stored before the details were kept takes them from a listing that names it.
TEST(PacketImportTest, StoredFilesKeepTheirDetails) {
  const std::string long_name = "a-very-long-name-of-a-release-" + std::string(40, 'x') + ".tar.gz";
  ImportDir world;
  const ScratchDir& dir = world.dir;
  auto import = [&](std::initializer_list<std::string_view> lines) {
    dir.Write("TESTBRD.QWK", test::NewFilesPacket(dir.path(), lines));
    RecordedProgress progress = ImportAll(world.dos);
    ASSERT_FALSE(world.dos.CanOpen("TESTBRD.QWK")) << test::StatusText(progress);
  };
  auto stored = [&] {
    std::vector<std::string> out;
    FileDetailsFile details = FileDetailsFile::Open(world.dos, "TESTBRD");
    for (const std::string& record : Records(dir.Read("TESTBRD.002"), kFileRecordLength)) {
      FileDetails file = details.Of(file_record::kName.In(record));
      const FileArea* area = details.AreaOf(file);
      out.push_back(file.name + "|" + (area != nullptr ? area->directory : ""));
    }
    return out;
  };
  import({"(1) MAIN (1) Utilities", std::string(long_name) + " 2.1M Source",
          "UNP       .C    1234 A C source"});
  import({"(2) RETRO (6) CP/M", "CONTROLS.1.S    7.9K Control files",
          "UNP       .C    1234 Listed again in another area"});
  EXPECT_EQ(stored(), (std::vector<std::string>{"CONTROLS.1.S|CP/M", "UNP.C|Utilities",
                                                long_name + "|Utilities"}));
  // As a board stored before the details were kept: what is not listed again has what its
  // name field says.
  std::filesystem::remove(dir.path() + "/TESTBRD.FLD");
  import({"(3) BBS (2) Doors/Games", "UNP       .C    1234 Listed once more",
          "NEW     .ZIP    1K A new file"});
  EXPECT_EQ(stored(), (std::vector<std::string>{"CONTROLS.1.S|", "NEW.ZIP|Doors/Games",
                                                "UNP.C|Doors/Games", "a-very-l.tar|"}));
}

// Boards are known by their BBS ID, made a valid name: two boards whose names begin alike are two
// systems. A board stored under the key of its name before stays there while its file names it.
TEST(PacketImportTest, BoardsWhoseNamesBeginAlikeAreTwoSystems) {
  const std::string stored_world = Lines({"Another World BBS", "11-01-26", " 0 ", " 0 ", " 0 ", "0",
                                          "0", "0", "0", "0", "12-01-26", "12:00:00", "0"});
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "the second board stored under its name's key" : "no board stored");
    ImportDir t;
    if (stored) {
      t.dir.Write("Another_.001", stored_world);
    }
    t.dir.Write("ALIKE1.QWK", Fixture("ALIKE1.QWK"));
    t.dir.Write("ALIKE2.QWK", Fixture("ALIKE2.QWK"));
    ImportAll(t.dos);
    std::string world = stored ? "Another_" : "__WORLD";
    std::vector<std::string> names;
    for (const std::string& key : {std::string("AFV3"), world}) {
      for (const char* extension : {".001", ".003", ".004", ".005", ".006", ".BRD", ".THR"}) {
        names.push_back(key + extension);
      }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(t.dir.Names(), names);
    EXPECT_EQ(ReadSystemFile(t.dos, "AFV3.001").Line(1), "Another Fine ViSiON/3 BBS");
    EXPECT_EQ(ReadSystemFile(t.dos, world + ".001").Line(1), "Another World BBS");
    EXPECT_EQ(ReadSystemFile(t.dos, world + ".001").MessageCount(), 1);
  }
}

// A message whose conference, number, date and sender are those of one stored already, from the
// same packet, a copy of it or a later one, is not stored again; a packet with nothing new is
// still consumed.
TEST(PacketImportTest, EveryMessageIsStoredOnce) {
  ImportDir world;
  const ScratchDir& dir = world.dir;
  dir.Write("ONCE1.QWK", Fixture("ONCE1.QWK"));
  dir.Write("ONCE1.QW0", Fixture("ONCE1.QWK"));
  dir.Write("ONCE2.QWK", Fixture("ONCE2.QWK"));
  RecordedProgress progress = ImportAll(world.dos);
  std::string status = test::StatusText(progress);
  std::size_t first = status.find("3 new messages found\n");
  std::size_t copy = status.find("No new messages available\n", first);
  EXPECT_NE(copy, std::string::npos) << status;
  EXPECT_NE(status.find("3 new messages found\n", copy), std::string::npos) << status;
  EXPECT_EQ(dir.Names(), test::BoardFiles("TESTBRD"));
  std::vector<std::string> stored;
  std::vector<std::string> text = Records(dir.Read("TESTBRD.004"), kTextRecordLength);
  for (const std::string& record : Records(dir.Read("TESTBRD.003"), kMessageRecordLength)) {
    MessageRecord m = MessageRecord::Decode(record);
    std::string body =
        TextRecord::Decode(text.at(static_cast<std::size_t>(m.text_link + 1))).text;  // after Date
    stored.push_back(std::string(TrimmedView(m.number)) + " " + std::string(TrimmedView(body)));
  }
  EXPECT_EQ(stored,
            (std::vector<std::string>{"1 First.", "2 Second.", "3 Third.", "3 Third, elsewhere.",
                                      "3 Third, by another.", "4 Fourth."}));
  EXPECT_EQ(ReadSystemFile(world.dos, "TESTBRD.001").MessageCount(), 6);
}

// A board knows the caller by CONTROL.DAT line 7, in mixed case or as a handle; the name is
// kept with the board, after the thirteen lines of its system file.
TEST(PacketImportTest, YourMessagesByTheBoardsNameForYou) {
  ImportDir t;
  t.dir.Write("CALLER2.QWK", Fixture("CALLER2.QWK"));
  ImportAll(t.dos);
  EXPECT_EQ(ReadSystemFile(t.dos, "CALLER2.001").caller, "Lamplighter");
}

TEST(PacketImportTest, AStoredBoardGetsTheNewMessagesAppended) {
  ImportDir t;
  // "Test Board" from an earlier packet: one message of one line; latest update 12-01-26.
  t.dir.Write("TEST_BOA.001", Lines({"Test Board", "11-01-26", " 1 ", " 1 ", " 0 ", "v5", "42",
                                     "20", "3", "7", "12-01-26", "12:34", "00:15"}));
  t.dir.Write("TEST_BOA.003",
              MessageRecord{"1", 1, "11-01-26", "s", "DORIAN VALECOURT", "SYSOP"}.Encode());
  t.dir.Write("TEST_BOA.004", TextRecord{"old", 0}.Encode());
  t.dir.Write("JUSTIFY.QWK", Fixture("JUSTIFY.QWK"));
  ImportAll(t.dos);

  // Since the last call means since the last packet; what the packet does not carry stays.
  EXPECT_EQ(t.dir.Read("TEST_BOA.001"),
            Lines({"Test Board", "12-01-26", " 3 ", " 7 ", " 0 ", "v5", "42", "20", "3", "7",
                   "12-20-26", "21:15:00", "00:15", "DORIAN VALECOURT", "TESTBRD"}));
  std::vector<std::string> index = Records(t.dir.Read("TEST_BOA.003"), kMessageRecordLength);
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(MessageRecord::Decode(index[1]).number, Fixed("12", 6));
  EXPECT_EQ(MessageRecord::Decode(index[1]).text_link, 2);
  EXPECT_EQ(MessageRecord::Decode(index[2]).text_link, 5);
  std::vector<std::string> text = Records(t.dir.Read("TEST_BOA.004"), kTextRecordLength);
  ASSERT_EQ(text.size(), 7u);
  EXPECT_EQ(text[1], (TextRecord{"Conf: Main Board (0)", 3}.Encode()));
  EXPECT_EQ(text[2], (TextRecord{"Date: Sat 2026-12-19 21:04", 4}.Encode()));
  EXPECT_EQ(text[6], (TextRecord{"Numbers to the left.", 0}.Encode()));
  EXPECT_FALSE(t.dir.Exists("JUSTIFY.QWK"));
}

// A packet whose import fails after its messages were written (its last read, for the import
// note, fails): the board's files are as they were, byte for byte, and no file is left behind.
TEST(PacketImportTest, AnImportThatFailsHalfWayLeavesTheBoardAsItWas) {
  const std::vector<std::pair<std::string, std::string>> stored = {
      {"TEST_BOA.001", Lines({"Test Board", "11-01-26", " 1 ", " 1 ", " 0 ", "v5", "42", "20", "3",
                              "7", "12-01-26", "12:34", "00:15"})},
      {"TEST_BOA.003",
       MessageRecord{"1", 1, "11-01-26", "s", "DORIAN VALECOURT", "SYSOP"}.Encode()},
      {"TEST_BOA.004", TextRecord{"old", 0}.Encode()},
  };
  for (bool board_stored : {true, false}) {
    SCOPED_TRACE(board_stored ? "a stored board" : "a new board");
    ImportDir t;
    std::vector<std::string> before = {"JUSTIFY.QWK"};
    if (board_stored) {
      for (const auto& [name, bytes] : stored) {
        t.dir.Write(name, bytes);
        before.push_back(name);
      }
    }
    t.dir.Write("JUSTIFY.QWK", Fixture("JUSTIFY.QWK"));
    t.dos.SetReadHook(
        [](std::string_view name, std::int64_t) { return name == "JUSTIFY.QWK" ? EIO : 0; });
    RecordedProgress progress = ImportAll(t.dos);

    EXPECT_EQ(progress.notes,
              std::vector<std::string>{"JUSTIFY.QWK: Device I/O error, packet left in place"});
    EXPECT_EQ(t.dir.Names(), before);
    if (board_stored) {
      for (const auto& [name, bytes] : stored) {
        EXPECT_EQ(t.dir.Read(name), bytes) << name;
      }
    }
  }
}

TEST(PacketImportTest, APacketThatCannotBeReadStaysAndTheImportGoesOn) {
  struct Case {
    std::string packet;
    std::string cause;
    bool unreadable;
    bool read_fails = false;  // every read of it by the import fails, after the check
  };
  const Case cases[] = {
      {"CUT.QWK", "MESSAGES.DAT cut short", false},
      {"DAMAGED.QWK", "Damaged archive", false},
      {"NESTED.QWK", "Packet inside a packet", false},
      {"LHA.QWK", "Permission denied", true},
      // No file, so the search for packets passes over it; it is never opened.
      {"FIFO.QWK", "Path/File access error", false},
      {"LHA.QWK", "Device I/O error", false, true},
  };
  const bool unprivileged = test::AsNobody([] { return std::string(); }).has_value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    if (c.unreadable && !unprivileged) {
      std::fprintf(stderr, "cannot become an unprivileged user: %s is left\n", c.packet.c_str());
      continue;
    }
    ScratchDir dir;
    const bool fifo = c.packet == "FIFO.QWK";
    const std::string bytes = fifo ? "" : Fixture(c.packet);
    if (fifo) {
      ASSERT_EQ(mkfifo(dir.PathOf(c.packet).c_str(), 0666), 0);
    } else {
      dir.Write(c.packet, bytes);
    }
    dir.Write("lower.qw1", Fixture("LOWER.QWK"));  // any case, a repeated download's name
    test::GiveToNobody(dir.path());
    if (c.unreadable) {
      chmod(dir.PathOf(c.packet).c_str(), 0);
    }
    auto status = test::AsNobody([&] {
      Dos dos(dir.path());
      if (c.read_fails) {
        dos.SetReadHook(
            [&](std::string_view name, std::int64_t) { return name == c.packet ? EIO : 0; });
      }
      RecordedProgress progress = ImportAll(dos);
      std::string out = test::StatusText(progress);
      for (const std::string& note : progress.notes) {
        out += "note: " + note + "\n";
      }
      return out;
    });
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->find(c.packet + "\n" + c.cause + "\nPacket left in place\n"),
              std::string::npos)
        << *status;
    EXPECT_NE(status->find("note: " + c.packet + ": "), std::string::npos) << *status;
    // Nothing of it is written; the other packet is imported.
    chmod(dir.PathOf(c.packet).c_str(), 0644);
    if (!fifo) {
      EXPECT_EQ(dir.Read(c.packet), bytes);
    }
    std::vector<std::string> names = test::BoardFiles("TESTBRD");
    names.insert(names.begin(), c.packet);
    EXPECT_EQ(dir.Names(), names);
  }
}

// What waits for twkdial's next call of the board: the status says it after the board's
// messages, and so does the line of what the board brought; nothing when nothing waits.
TEST(PacketImportTest, TheMarkedFilesAndConferenceChangesWaitingAreSaid) {
  struct Case {
    const char* what;
    int files;
    int changes;
    std::string status;  // the window's row after the messages
    std::string brought;
  };
  const Case cases[] = {
      {"nothing", 0, 0, "", "Fernholm Station: 7 new messages, 3 new files"},
      {"one change", 0, 1, "0 files, 1 change waits",
       "Fernholm Station: 7 new messages, 3 new files; 1 conference change waits for twkdial"},
      {"both", 2, 3, "2 files, 3 changes wait",
       "Fernholm Station: 7 new messages, 3 new files; 2 marked files and 3 conference changes "
       "wait for twkdial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportDir t;
    t.dir.Write("FERNHOLM.QWK", ExamplePacket());
    for (int n = 0; n < c.files; ++n) {
      ToggleMark(t.dos, "FERNHOLM", {"", "", "", "file" + std::to_string(n), "1K"});
    }
    for (int n = 0; n < c.changes; ++n) {
      KeepChange(t.dos, "FERNHOLM", {"c", n, ConferenceChange::Kind::kAdd, 0});
    }
    RecordedProgress progress = ImportAll(t.dos);
    std::vector<std::string> status = test::LastStatusLines(progress, 9);
    EXPECT_EQ(status[status.size() - 2], c.status.empty() ? "Appending new messages" : c.status);
    EXPECT_EQ(progress.brought, std::vector<std::string>{c.brought});
  }
}

}  // namespace
}  // namespace twk
