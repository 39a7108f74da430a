// SPDX-License-Identifier: MIT
// Packets and captures from anywhere, through the import's entry point, as an attacker or an
// unlucky user would leave them: a download that replaces an input during its import, a packet that
// would need an outside program, a planted link, members that unpack to 120 MB, damage, packets
// under today's names, a full disk. Nothing is lost, nothing runs, nothing is written outside,
// memory stays bounded.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "formats/qwk_packet.h"
#include "formats/system_db.h"
#include "tests/support/archive_bombs.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/import_run.h"
#include "tests/support/packet_fixtures.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::ImportAll;
using test::ImportDir;
using test::Joined;
using test::Lines;
using test::ScratchDir;

// The messages stored for a board: the number field of every message record.
std::vector<std::string> StoredNumbers(const ScratchDir& dir, const std::string& index) {
  std::vector<std::string> numbers;
  if (!dir.Exists(index)) {
    return numbers;
  }
  std::string bytes = dir.Read(index);
  for (std::size_t at = 0; at + kMessageRecordLength <= bytes.size(); at += kMessageRecordLength) {
    std::string number = MessageRecord::Decode(bytes.substr(at, kMessageRecordLength)).number;
    number.erase(number.find_last_not_of(' ') + 1);
    number.erase(0, number.find_first_not_of(' '));
    numbers.push_back(number);
  }
  return numbers;
}

// Moves `from` over `to` at the first read of `to` by the import, once.
ReadHook ReplaceAtFirstRead(const ScratchDir& dir, std::string from, std::string to) {
  auto done = std::make_shared<bool>(false);
  return [&dir, from, to, done](std::string_view name, std::int64_t) {
    if (name == to && !*done) {
      *done = true;
      std::rename(dir.PathOf(from).c_str(), dir.PathOf(to).c_str());
    }
    return 0;
  };
}

TEST(HostileInputTest, APacketReplacedDuringItsImportIsKept) {
  {
    ImportDir t;
    t.dir.Write("BOARD.QWK", Fixture("LOWER.QWK"));
    t.dir.Write("NEXT.TMP", Fixture("JUSTIFY.QWK"));  // the next download, under another name
    t.dos.SetReadHook(ReplaceAtFirstRead(t.dir, "NEXT.TMP", "BOARD.QWK"));
    std::vector<std::string> notes = ImportAll(t.dos).notes;
    // What was read is stored; what came meanwhile stays for the next start.
    EXPECT_EQ(StoredNumbers(t.dir, "TESTBRD.003"), std::vector<std::string>{"1"});
    ASSERT_TRUE(t.dir.Exists("BOARD.QWK"));
    EXPECT_EQ(t.dir.Read("BOARD.QWK"), Fixture("JUSTIFY.QWK"));
    EXPECT_EQ(Joined(notes),
              "BOARD.QWK: replaced while it was imported, left for the next start\n");
  }
}

TEST(HostileInputTest, ACaptureReplacedDuringItsImportIsKept) {
  {
    ImportDir t;
    t.dir.Write("KEY.USR", Lines({"KEY BBS", "1", "2", "1", "5", "6", "7", "12-01-89", "9", "10",
                                  "12-02-89", "12", "13"}));
    const std::string first =
        "Date: 12-01-89  Number: 000001\r\nTo: JOHN DOE\r\nFrom: SYSOP\r\nSubj: First\r\n" +
        std::string(79, ' ') + "\r\nThe first call's message.\r\n";
    const std::string second = "Date: 12-02-89  Number: 000002\r\nThe second call's.\r\n";
    t.dir.Write("KEY.MSG", first);
    t.dir.Write("NEW.TMP", second);
    t.dos.SetReadHook(ReplaceAtFirstRead(t.dir, "NEW.TMP", "KEY.MSG"));
    std::vector<std::string> notes = ImportAll(t.dos).notes;
    EXPECT_EQ(StoredNumbers(t.dir, "KEY.003"), std::vector<std::string>{"000001"});
    ASSERT_TRUE(t.dir.Exists("KEY.MSG"));
    EXPECT_EQ(t.dir.Read("KEY.MSG"), second);
    EXPECT_EQ(Joined(notes), "KEY.MSG: replaced while it was imported, left for the next start\n");
  }
}

TEST(HostileInputTest, APacketNeverStartsAProgram) {
  // A stand-in for the outside decompressor the archive library could hand the packet to.
  ScratchDir bin;
  const std::string marker = bin.PathOf("ran");
  bin.Write("lrzip", "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\ncat >/dev/null\nexit 1\n");
  fs::permissions(bin.PathOf("lrzip"), fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (bin.path() + ":" + old_path).c_str(), 1);
  std::string packet("LRZI\0\6", 6);
  packet += std::string(200, '\0');
  ImportDir world;
  const ScratchDir& dir = world.dir;
  dir.Write("X.QWK", packet);
  RecordedProgress progress = ImportAll(world.dos);
  const std::vector<std::string>& notes = progress.notes;
  setenv("PATH", old_path.c_str(), 1);

  EXPECT_FALSE(bin.Exists("ran")) << bin.Read("ran");
  EXPECT_NE(
      test::StatusText(progress).find("X.QWK\nUnknown archive format\nPacket left in place\n"),
      std::string::npos)
      << test::StatusText(progress);
  EXPECT_EQ(dir.Read("X.QWK"), packet);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"X.QWK"});
  EXPECT_EQ(notes.size(), 1u);
}

TEST(HostileInputTest, NothingIsWrittenThroughALink) {
  const std::string stored_system = Lines({"Test Board", "11-01-26", " 1 ", " 1 ", " 0 ", "0", "0",
                                           "0", "0", "0", "12-01-26", "12:34:00", "0"});
  const std::string stored_message =
      MessageRecord{"7", 1, "11-01-26", "s", "DORIAN VALECOURT", "SYSOP"}.Encode();
  const std::string stored_text = TextRecord{"old", 0}.Encode();
  struct Case {
    std::string name;  // the board's file that is a second name of the victim
    bool symbolic;
    std::string cause;
  };
  const Case cases[] = {
      {"Test_Boa.IMP", true, "Is a symbolic link"},
      {"Test_Boa.004", false, "Is a hard link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir outside;
    outside.Write("victim", "the victim's own bytes\n");
    ImportDir world;
    const ScratchDir& dir = world.dir;
    dir.Write("Test_Boa.001", stored_system);
    dir.Write("Test_Boa.003", stored_message);
    if (c.name != "Test_Boa.004") {
      dir.Write("Test_Boa.004", stored_text);
    }
    const std::string victim = outside.PathOf("victim");
    if (c.symbolic) {
      fs::create_symlink(victim, dir.PathOf(c.name));
    } else {
      outside.Write("victim", stored_text);
      fs::create_hard_link(victim, dir.PathOf(c.name));
    }
    dir.Write("LOWER.QWK", Fixture("LOWER.QWK"));
    const std::string victim_bytes = outside.Read("victim");
    RecordedProgress progress = ImportAll(world.dos);

    EXPECT_EQ(outside.Read("victim"), victim_bytes);
    EXPECT_NE(test::StatusText(progress).find(c.name + "\n" + c.cause + "\nPacket left in place\n"),
              std::string::npos)
        << test::StatusText(progress);
    EXPECT_TRUE(dir.Exists("LOWER.QWK"));
    EXPECT_EQ(dir.Read("Test_Boa.001"), stored_system);
    EXPECT_EQ(dir.Read("Test_Boa.003"), stored_message);
  }
}

// The peak memory of a child process that imports the packet, in megabytes, the child's exit
// status (0 when the packet was imported), its notes, and what the directory holds after it.
struct ChildRun {
  long peak_mb = 0;
  int status = -1;
  std::string notes;
  std::vector<std::string> names;
};

ChildRun ImportInChild(const std::string& packet, const std::string& bytes,
                       std::string* system_file = nullptr) {
  ScratchDir dir;
  dir.Write(packet, bytes);
  int notes_pipe[2];
  if (pipe(notes_pipe) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  pid_t child = fork();
  if (child == 0) {
    close(notes_pipe[0]);
    Dos dos(dir.path());
    std::vector<std::string> notes = ImportAll(dos).notes;
    std::string text = Joined(notes);
    ssize_t written = write(notes_pipe[1], text.data(), text.size());
    _exit(notes.empty() && !fs::exists(dir.PathOf(packet)) && written >= 0 ? 0 : 1);
  }
  close(notes_pipe[1]);
  ChildRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(notes_pipe[0], buffer, sizeof buffer)) > 0;) {
    run.notes.append(buffer, static_cast<std::size_t>(got));
  }
  close(notes_pipe[0]);
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.peak_mb = usage.ru_maxrss / 1024;
  run.names = dir.Names();
  for (const std::string& name : run.names) {
    if (system_file != nullptr && name.ends_with(".001")) {
      *system_file = dir.Read(name);
    }
  }
  return run;
}

// Under AddressSanitizer or ThreadSanitizer, whose shadow memory counts in the peak.
bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(HostileInputTest, MemoryStaysBoundedWhateverTheMembersHold) {
  // Each member unpacks to 120 MB or to two million lines; a small packet's import needs
  // some ten megabytes.
  constexpr long kBoundMb = 100;
  const char* const packets[] = {"HUGECTRL.QWK", "HUGEHDRS.QWK", "MANYFILE.QWK", "BLANKS.QWK"};
  for (const char* packet : packets) {
    SCOPED_TRACE(packet);
    std::string system_file;
    ChildRun run = ImportInChild(packet, Fixture(packet), &system_file);
    std::printf("%s: %ld MB at the peak\n", packet, run.peak_mb);
    EXPECT_EQ(run.status, 0) << "the packet was not imported whole";
    if (!UnderSanitizer()) {
      EXPECT_LT(run.peak_mb, kBoundMb);
    }
    if (std::string_view(packet) == "HUGECTRL.QWK") {
      // The name is kept to what the system file keeps of a name.
      EXPECT_EQ(system_file.substr(0, system_file.find("\r\n")), std::string(80, 'N'));
    }
  }
}

// Packets of a few hundred kilobytes at most whose members unpack far beyond what a packet of
// their size may (256 times it and 64 MB more), in every archive format and filter the archive
// library writes, and packets compressed twice over: each is refused, in bounded memory, before
// anything of it is stored; the packet stays as it was, and twkdial's check refuses it too.
TEST(HostileInputTest, PacketsThatWouldFillTheDiskAreRefused) {
  const std::string control = Lines({"Test Board", "", "", "", "0,TESTBRD", "12-20-2026,21:15:00",
                                     "DORIAN VALECOURT", "", "0", "0", "0", "0", "Main"});
  const std::int64_t big = std::int64_t{128} << 20;
  const std::vector<test::BombMember> one_bomb = {{"CONTROL.DAT", control},
                                                  {"MESSAGES.DAT", "", big}};
  const std::vector<test::BombMember> together = {{"CONTROL.DAT", control},
                                                  {"BLT-0.1", "", 50 << 20},
                                                  {"BLT-0.2", "", 50 << 20},
                                                  {"MESSAGES.DAT", "", 50 << 20}};
  // Deflate at its best, the others at their fastest: packets small for what they hold.
  auto written = [&](test::ArchiveSetter format, std::vector<test::ArchiveSetter> filters,
                     const std::vector<test::BombMember>& members) {
    const bool deflate = format == archive_write_set_format_zip ||
                         (!filters.empty() && filters.back() == archive_write_add_filter_gzip);
    return [=, &members] {
      return test::ArchiveBytes(format, filters, members,
                                deflate ? "compression-level=9" : "compression-level=1");
    };
  };
  const auto tar = archive_write_set_format_pax_restricted;
  // The formats the archive library does not write: a member that says it holds a gigabyte.
  const std::uint32_t gigabyte = 1 << 30;
  struct Case {
    std::string what;
    std::function<std::string()> packet;
    std::string cause;  // empty: "unpacks to more than N MB" with the packet's N
  };
  const Case cases[] = {
      {"zip", written(archive_write_set_format_zip, {}, one_bomb), ""},
      {"7z", written(archive_write_set_format_7zip, {}, one_bomb), ""},
      {"tar.gz", written(tar, {archive_write_add_filter_gzip}, one_bomb), ""},
      {"tar.bz2", written(tar, {archive_write_add_filter_bzip2}, one_bomb), ""},
      {"tar.xz", written(tar, {archive_write_add_filter_xz}, one_bomb), ""},
      {"tar.lzma", written(tar, {archive_write_add_filter_lzma}, one_bomb), ""},
      {"tar.zst", written(tar, {archive_write_add_filter_zstd}, one_bomb), ""},
      {"lha", [&] { return test::declared::Lha(control, gigabyte); }, ""},
      {"rar", [&] { return test::declared::Rar(control, gigabyte); }, ""},
      {"cab", [&] { return test::declared::Cab(control, gigabyte); }, ""},
      {"zip, members together", written(archive_write_set_format_zip, {}, together), ""},
      {"tar.gz.gz",
       written(tar, {archive_write_add_filter_gzip, archive_write_add_filter_gzip}, one_bomb),
       "gzip inside gzip"},
      {"tar.xz.gz",
       written(tar, {archive_write_add_filter_xz, archive_write_add_filter_gzip}, one_bomb),
       "xz inside gzip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string packet = c.packet();
    const auto size = static_cast<std::int64_t>(packet.size());
    ASSERT_LT(size, 1 << 20);
    const std::string cause =
        !c.cause.empty()
            ? c.cause
            : "unpacks to more than " +
                  std::to_string(((std::int64_t{64} << 20) + 256 * size) >> 20) + " MB";
    ChildRun run = ImportInChild("BOMB.QWK", packet);
    std::printf("%s: %lld bytes, %ld MB at the peak\n", c.what.c_str(),
                static_cast<long long>(size), run.peak_mb);
    EXPECT_EQ(run.notes, "BOMB.QWK: " + cause + ", left in place\n");
    EXPECT_EQ(run.names, std::vector<std::string>{"BOMB.QWK"});  // nothing of it stored
    if (!UnderSanitizer()) {
      EXPECT_LT(run.peak_mb, 40);
    }
    ImportDir world;
    const ScratchDir& dir = world.dir;
    dir.Write("BOMB.QWK", packet);
    try {
      QwkPacket::Check(world.dos.OpenFile("BOMB.QWK"));
      ADD_FAILURE() << "the check took the packet";
    } catch (const PacketError& e) {
      EXPECT_TRUE(e.refused());
      EXPECT_EQ(e.detail(), cause);
    }
    EXPECT_EQ(dir.Read("BOMB.QWK"), packet);
  }
}

TEST(HostileInputTest, DamageInTheMiddleIsDamageAndTwoMembersOfANameAreRefused) {
  struct Case {
    std::string packet;
    std::string cause;
    std::string note;
  };
  const Case cases[] = {
      {"MIDDLE.QWK", "MESSAGES.DAT damaged", "MESSAGES.DAT is damaged at block 3"},
      {"TWOMSGS.QWK", "Two MESSAGES.DAT", "Two MESSAGES.DAT in one packet"},
      {"TWOCTRL.QWK", "Two CONTROL.DAT", "Two CONTROL.DAT in one packet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    ImportDir world;
    const ScratchDir& dir = world.dir;
    dir.Write(c.packet, Fixture(c.packet));
    RecordedProgress progress = ImportAll(world.dos);
    const std::vector<std::string>& notes = progress.notes;
    EXPECT_NE(
        test::StatusText(progress).find(c.packet + "\n" + c.cause + "\nPacket left in place\n"),
        std::string::npos)
        << test::StatusText(progress);
    EXPECT_EQ(Joined(notes), c.packet + ": " + c.note + ", packet left in place\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{c.packet});  // nothing stored
  }
  // Padding after the messages, NULs or blanks, is the end.
  for (const char* packet : {"JUSTIFY.QWK", "BLANKEND.QWK"}) {
    SCOPED_TRACE(packet);
    ImportDir t;
    t.dir.Write(packet, Fixture(packet));
    EXPECT_EQ(ImportAll(t.dos).notes, std::vector<std::string>{});
    EXPECT_FALSE(t.dir.Exists(packet));
  }
}

TEST(HostileInputTest, PacketsUnderTodaysNamesAreImported) {
  ImportDir t;
  const std::string names[] = {"TESTBBS (1).qwk", "ABUTRE2-20260101.QWK", "Caf\xc3\xa9.Qw3"};
  const std::string fixtures[] = {"LOWER.QWK", "JUSTIFY.QWK", "NOEND.QWK"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    t.dir.Write(names[i], Fixture(fixtures[i]));
  }
  EXPECT_EQ(ImportAll(t.dos).notes, std::vector<std::string>{});
  EXPECT_EQ(t.dir.Names(), test::BoardFiles("TESTBRD"));
  std::vector<std::string> numbers = StoredNumbers(t.dir, "TESTBRD.003");
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "12", "13", "2"}));
}

// A full disk stops the import with the cause; nothing of the packet is stored and the systems
// stored before stay.
TEST(HostileInputTest, AFullDiskStopsTheImportAndTheSystemListFollows) {
  ImportDir t;
  t.dir.Write("twk.dt1", "DORIAN\r\nVALECOURT\r\nSECRET\r\n08:00:00\r\n\r\n");
  t.dir.Write("KEEP.001", Lines({"Kept Board", "11-01-26", " 0 ", " 0 ", " 0 ", "0", "0", "0", "0",
                                 "0", "12-01-26", "12:34:00", "0"}));
  t.dir.Write("LOWER.QWK", Fixture("LOWER.QWK"));
  std::vector<std::string> notes;
  {
    test::FileSizeLimit limit(100);  // the packet's message index is the first write: 86 bytes
    notes = ImportAll(t.dos).notes;
  }
  EXPECT_EQ(Joined(notes), "LOWER.QWK: TESTBRD.004: Disk full, packet left in place\n");
  EXPECT_TRUE(t.dir.Exists("LOWER.QWK"));
  EXPECT_EQ(t.dir.Names(), (std::vector<std::string>{"KEEP.001", "LOWER.QWK", "twk.dt1"}));
}

}  // namespace
}  // namespace twk
