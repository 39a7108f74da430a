// SPDX-License-Identifier: MIT
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/headless/scratch_dir.h"
#include "platform/runtime_error.h"
#include "tests/support/as_nobody.h"
#include "tests/support/fatal_error.h"
#include "tests/support/file_size_limit.h"

namespace twk {
namespace {

using test::FatalErrorOf;
using test::ScratchDir;

// A line as reading the text one byte at a time finds it: where it begins and its text.
struct ByteLine {
  std::int64_t offset;
  std::string text;
  bool operator==(const ByteLine&) const = default;
};

// The lines of a text read one byte at a time: CR LF, a lone LF or a lone CR end a line, and
// byte 26 ends the text.
std::vector<ByteLine> LinesByByte(std::string_view bytes) {
  std::vector<ByteLine> lines;
  std::size_t i = 0;
  // Byte 26 counts as the end just as running out of bytes does. A line it cuts short is still
  // kept, but a text that begins with it has no lines at all.
  auto at_end = [&] { return i >= bytes.size() || bytes[i] == 26; };
  while (!at_end()) {
    ByteLine line{static_cast<std::int64_t>(i), ""};
    while (!at_end() && bytes[i] != '\n' && bytes[i] != '\r') {
      line.text += bytes[i++];
    }
    // The short circuits matter: at the end nothing is skipped, so byte 26 stays in place and
    // stops the outer loop too. Only an LF straight after a CR is taken with it: "a\r\r\nb" gives
    // "a", an empty line and "b".
    if (!at_end() && bytes[i++] == '\r' && !at_end() && bytes[i] == '\n') {
      ++i;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

TEST(DosFilesTest, NamesResolveCaseInsensitivelyInsideTheDirectoryOnly) {
  ScratchDir dir;
  dir.Write("Mixed.Usr", "x");
  Dos dos(dir.path());
  // A name that matches a file resolves to the spelling on disk; one that matches nothing comes
  // back as given.
  EXPECT_EQ(dos.Resolve("MIXED.USR"), "Mixed.Usr");
  EXPECT_EQ(dos.Resolve("new.001"), "new.001");
  EXPECT_TRUE(dos.CanOpen("mixed.usr"));
  for (const char* bad : {"", ".", "..", "../etc", "a/b", "a\\b"}) {
    EXPECT_EQ(FatalErrorOf([&] { dos.Resolve(bad); }).cause, ErrorCause::kBadFileName) << bad;
    // CanOpen answers false for the names at which Resolve raises an error, so a caller may ask
    // without catching anything.
    EXPECT_FALSE(dos.CanOpen(bad)) << bad;
  }
  // The explicit length keeps the zero byte in the name; built from the literal alone, the string
  // would be just "a", a good name.
  EXPECT_EQ(FatalErrorOf([&] { dos.Resolve(std::string("a\0b", 3)); }).cause,
            ErrorCause::kBadFileName);
}

TEST(DosFilesTest, DirectoriesAndMissingFilesCannotBeOpened) {
  ScratchDir dir;
  mkdir(dir.PathOf("SUB.001").c_str(), 0755);
  Dos dos(dir.path());
  EXPECT_FALSE(dos.CanOpen("SUB.001"));
  EXPECT_FALSE(dos.CanOpen("NONE.TXT"));
  EXPECT_EQ(FatalErrorOf([&] { dos.OpenInput("NONE.TXT"); }).cause, ErrorCause::kFileNotFound);
  // A directory exists, so opening it is an access error and not a missing file, though CanOpen
  // answers false for both.
  EXPECT_EQ(FatalErrorOf([&] { dos.OpenInput("SUB.001"); }).cause, ErrorCause::kFileAccess);
  EXPECT_EQ(FatalErrorOf([&] { dos.Delete("NONE.TXT"); }).cause, ErrorCause::kFileNotFound);
}

TEST(DosFilesTest, SearchSeesUpperCaseDosNamesInOrder) {
  ScratchDir dir;
  // Two of these names pass. "toolongname" has 11 characters where DOS allows 8, "usrx" has four
  // where it allows 3, and a leading dot, a second dot or a space also rules a name out. gamma.fls
  // would be a proper name but does not match the pattern.
  for (const char* name : {"beta.usr", "ALPHA.USR", "gamma.fls", "toolongname.usr", "x.usrx",
                           ".hidden.usr", "two.dots.usr", "sp ace.usr"}) {
    dir.Write(name, "");
  }
  // This name fits the pattern, so its absence from the results shows that a search with attribute
  // 0 passes over directories.
  mkdir(dir.PathOf("DIR.USR").c_str(), 0755);
  Dos dos(dir.path());
  FindRecordBytes record{};
  std::vector<std::string> found;
  for (int rc = dos.FindFirst("*.usr", 0, record); rc == 0; rc = dos.FindNext(record)) {
    // The name is a zero-terminated string from byte 30 of the record. It is copied out here
    // because the same record is handed to FindNext for the next match.
    found.emplace_back(reinterpret_cast<const char*>(record.data() + 30));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"ALPHA.USR", "BETA.USR"}));
  // Asking again after the last match gives the same code again. A first search without any match
  // reports a different one, kDosFileNotFound, and a pattern with a directory in it reports
  // kDosPathNotFound.
  EXPECT_EQ(dos.FindNext(record), kDosNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("*.zip", 0, record), kDosFileNotFound);
  EXPECT_EQ(dos.FindFirst("../*.usr", 0, record), kDosPathNotFound);
  ASSERT_EQ(dos.FindFirst("*.usr", 0x10, record), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 30), "ALPHA.USR");
}

TEST(DosFilesTest, WildcardsFollowDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // Name and extension are matched separately. "*" alone asks for an empty extension, so it takes
  // README but not A.TXT, while "*.*" takes README too. Whatever follows a star within its part is
  // ignored, so "A*X.001" takes AB.001. A pattern's name part is cut to eight characters, so
  // KEYNAME12 becomes KEYNAME1.
  const Case cases[] = {
      {"*.usr", "ABC.USR", true},  {"*.usr", "ABC.US", false},
      {"*.*", "README", true},     {"*", "README", true},
      {"*", "A.TXT", false},       {"?.TXT", "A.TXT", true},
      {"?.TXT", "AB.TXT", false},  {"A*.001", "ALPHA.001", true},
      {"A*X.001", "AB.001", true}, {"*.0?1", "KEY.001", true},
      {"KEY.*", "KEY", true},      {"KEYNAME12.USR", "KEYNAME1.USR", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

TEST(DosFilesTest, TextLinesEndWithAnyLineEndAndControlZEndsTheFile) {
  ScratchDir dir;
  dir.Write("T.TXT",
            "one\r\ntwo\nthree\rfour\r\n\r\nsix\x1a"
            "ignored");
  Dos dos(dir.path());
  TextIn in = dos.OpenInput("T.TXT");
  std::vector<std::string> lines;
  // AtEnd has to be asked before each read, since a read past the end raises an error instead of
  // giving an empty line.
  while (!in.AtEnd()) {
    lines.push_back(in.ReadLine());
  }
  // The empty string is the blank line after "four". "six" has no line end of its own and is
  // closed by byte 26, behind which nothing is read.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "six"}));
  EXPECT_EQ(FatalErrorOf([&] { in.ReadLine(); }).cause, ErrorCause::kInputPastEnd);
}

// The reader takes the file in blocks: line ends and byte 26 on either side of a block's end, and
// lines longer than a block, give the lines of reading one byte at a time.
TEST(DosFilesTest, BlockReadingFindsTheLinesOfByteByByteReading) {
  constexpr std::size_t kBlock = TextIn::kBlockSize;
  // "\r\n" is one line end, but "\n\r" and "\r\r\n" are two each and leave an empty line between
  // them, so a reader that pairs the bytes wrongly across a block's end gives a different number
  // of lines.
  const std::string endings[] = {"\r\n",   "\n",     "\r",   "\x1a",
                                 "\r\x1a", "\r\r\n", "\n\r", "\r\n\x1a"};
  std::vector<std::string> texts;
  for (const std::string& ending : endings) {
    for (std::size_t before : {kBlock - 2, kBlock - 1, kBlock, kBlock + 1}) {
      // The ending straddles or touches the end of the first block.
      texts.push_back("a\r\n" + std::string(before - 3, 'x') + ending + "next\r\nlast");
    }
  }
  for (std::size_t length : {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, 3 * kBlock + 7}) {
    // Lines longer than a block, ending with a line end, byte 26 or the file.
    const std::string line(length, 'y');
    texts.push_back("short\n" + line + "\r\n" + line + "\n\r" + line + "\x1a" + "after");
    // The second line has no line end, so the end of the file must close it, also where that falls
    // exactly on the end of a block.
    texts.push_back(line + "\r" + line);
  }
  // The smallest texts: nothing and a lone byte 26 give no lines, and "\r\n\n\r" gives three empty
  // ones.
  texts.push_back("");
  texts.push_back("\x1a");
  texts.push_back("\r\n\n\r");
  for (std::size_t t = 0; t < texts.size(); ++t) {
    ScratchDir dir;
    dir.Write("T.TXT", texts[t]);
    Dos dos(dir.path());
    const std::vector<ByteLine> expected = LinesByByte(texts[t]);

    TextIn whole = dos.OpenInput("T.TXT");
    std::vector<ByteLine> lines;
    while (auto line = whole.NextLine()) {
      // NextLine tells no offset, so 0 fills the field, and only the texts of these lines are
      // compared below.
      lines.push_back({0, std::move(*line)});
    }
    // The loop at the end indexes `lines` by the positions of `expected`, so a difference in size
    // has to stop the test here.
    ASSERT_EQ(lines.size(), expected.size()) << "text " << t;
    TextIn pieces = dos.OpenInput("T.TXT");
    std::vector<ByteLine> joined;
    TextIn::Piece piece;
    while (pieces.NextPiece(piece)) {
      EXPECT_LE(piece.text.size(), kBlock) << "text " << t;
      // A first piece opens a new line and carries its offset. Each later piece must begin exactly
      // where the text joined so far ends, so no byte is lost or given twice.
      if (piece.first) {
        joined.push_back({piece.offset, ""});
      } else {
        ASSERT_FALSE(joined.empty());
        EXPECT_EQ(piece.offset,
                  joined.back().offset + static_cast<std::int64_t>(joined.back().text.size()));
      }
      joined.back().text += piece.text;
    }
    // The last piece delivered must close its line. For a text without lines no piece arrives, and
    // `last` must be true then as well.
    EXPECT_TRUE(piece.last) << "text " << t;
    EXPECT_EQ(joined, expected) << "text " << t;
    std::array<char, 100> start;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(lines[i].text, expected[i].text) << "text " << t << ", line " << i;
      // By now `pieces` has been read to its end, so this goes back to earlier offsets in the
      // file. At most the 100 characters that `start` holds come back, so a line longer than a
      // block is compared by its beginning.
      EXPECT_EQ(pieces.LineStartAt(expected[i].offset, start), expected[i].text.substr(0, 100))
          << "text " << t << ", line " << i;
    }
  }
}

TEST(DosFilesTest, ValuesFollowTheCommaAndQuoteRules) {
  struct Case {
    const char* file;
    std::vector<std::string> values;
  };
  // Blanks around an unquoted value are dropped, and a comma or line end closes it. Within quotes
  // a comma is text, and a missing closing quote is made up for by the line end. After a closing
  // quote, blanks and one comma are skipped; anything else starts the next value, so "q"rest gives
  // two values.
  const Case cases[] = {
      {"  plain value  \r\n", {"plain value"}},
      {"a,b\r\n", {"a", "b"}},
      {"\"quoted, with comma\"\r\n", {"quoted, with comma"}},
      {"\"q\"  ,next\r\n", {"q", "next"}},
      {"\"q\"rest\r\n", {"q", "rest"}},
      {"\"unclosed\r\n", {"unclosed"}},
      {"\r\nafter empty\r\n", {"", "after empty"}},
      {"\t tabbed\nlf only\rcr only", {"tabbed", "lf only", "cr only"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write("V.TXT", c.file);
    Dos dos(dir.path());
    TextIn in = dos.OpenInput("V.TXT");
    std::vector<std::string> values;
    // The count of values is checked along with their text: a line end at the end of the file must
    // not leave one more empty value.
    while (!in.AtEnd()) {
      values.push_back(in.ReadValue());
    }
    EXPECT_EQ(values, c.values) << c.file;
  }
}

TEST(DosFilesTest, NumbersReadAsFarAsTheyGoAndLongValuesAreCut) {
  ScratchDir dir;
  dir.Write("N.TXT", " 5 \r\n12abc\r\n-3.5E2,7\r\nnone\r\n" + std::string(300, 'x') + "\r\n");
  Dos dos(dir.path());
  TextIn in = dos.OpenInput("N.TXT");
  EXPECT_EQ(in.ReadNumber(), 5);
  EXPECT_EQ(in.ReadNumber(), 12);
  // -3.5E2 is -3.5 times 100, and the comma ends it, so 7 is a number of its own. The "abc" after
  // 12 was dropped with its line, and "none" reads as 0 without an error.
  EXPECT_EQ(in.ReadNumber(), -350);
  EXPECT_EQ(in.ReadNumber(), 7);
  EXPECT_EQ(in.ReadNumber(), 0);
  // Of the 300 characters the first 255 are kept. The other 45 are skipped with the line, or AtEnd
  // would not be true next.
  EXPECT_EQ(in.ReadValue().size(), 255u);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(FatalErrorOf([&] { in.ReadValue(); }).cause, ErrorCause::kInputPastEnd);
}

TEST(DosFilesTest, RecordsAreNumberedFromOneAndExtendTheFile) {
  ScratchDir dir;
  Dos dos(dir.path());
  RecordFile records = dos.OpenRecords("R.002", 4);
  EXPECT_EQ(records.Count(), 0);
  records.Put(2, "bbbbXX");  // cut to the record length; record 1 becomes zero bytes
  records.Put(1, "a");
  EXPECT_EQ(records.Count(), 2);
  // The length is given because the record was filled up with zero bytes, at which a plain literal
  // would end.
  EXPECT_EQ(*records.Get(1), std::string("a\0\0\0", 4));
  EXPECT_EQ(*records.Get(2), "bbbb");
  // Reading outside the file gives no value, for a number past the end as for 0. Writing record 0
  // is an error, since there is no place for it.
  EXPECT_FALSE(records.Get(3).has_value());
  EXPECT_FALSE(records.Get(0).has_value());
  EXPECT_EQ(FatalErrorOf([&] { records.Put(0, "x"); }).cause, ErrorCause::kBadRecordNumber);
  // Two records of 4 bytes; the refused write has added nothing.
  EXPECT_EQ(dir.Read("R.002").size(), 8u);
}

TEST(DosFilesTest, ARunOfRecordsReadsTheWholeRecordsTheFileHolds) {
  ScratchDir dir;
  dir.Write("R.002", "aaaabbbbccccdd");  // three whole records and a part
  Dos dos(dir.path());
  RecordFile records = dos.OpenRecords("R.002", 4);
  EXPECT_EQ(records.GetRun(1, 2), "aaaabbbb");
  // Ten records are asked for and two are there. The file's 14 bytes hold three whole records, and
  // the 2 bytes left over are never returned, not even when record 4 is asked for.
  EXPECT_EQ(records.GetRun(2, 10), "bbbbcccc");
  EXPECT_EQ(records.GetRun(4, 1), "");
  // Record 0 gives an empty run here, while PutRun raises an error for it.
  EXPECT_EQ(records.GetRun(0, 1), "");
  EXPECT_EQ(records.GetRun(1, 0), "");
}

TEST(DosFilesTest, RecordRunsAreWrittenInOneGoFromTheBuffer) {
  ScratchDir dir;
  Dos dos(dir.path());
  RecordFile records = dos.OpenRecords("R.002", 4);
  records.Put(1, "keep");
  // The number of records follows from the length: 8 bytes at 4 a record fill records 2 and 3.
  records.PutRun(2, "bbbbcccc");
  EXPECT_EQ(dir.Read("R.002"), "keepbbbbcccc");
  {
    // More records than one run holds, from record 3 on; the last ones reach the file by Flush.
    RecordWriter writer(records, 3);
    // One full run and two records more, so the writer has to write once by itself and still holds
    // something when the loop ends.
    const std::size_t count = RecordWriter::kRunBytes / 4 + 2;
    for (std::size_t i = 0; i < count; ++i) {
      // Next hands out the room for one record, and it is filled after the call, so the record can
      // go to the file at a later call at the earliest.
      std::span<char> room = writer.Next();
      std::string text = std::to_string(i % 10000);
      text.resize(4, '.');
      std::copy(text.begin(), text.end(), room.begin());
    }
    // Records 1 and 2 were there before and the last two still wait in the buffer, so the file
    // lacks exactly those until Flush.
    EXPECT_EQ(records.Count(), static_cast<std::int64_t>(2 + count - 2));
    writer.Flush();
    EXPECT_EQ(records.Count(), static_cast<std::int64_t>(2 + count));
  }
  EXPECT_EQ(*records.Get(2), "bbbb");
  EXPECT_EQ(*records.Get(3), "0...");
  // Record 3 + i holds i modulo 10000, filled up with dots to 4 characters: 12345 leaves 2345, and
  // 0 gives "0...".
  EXPECT_EQ(*records.Get(3 + 12345), "2345");
  EXPECT_EQ(FatalErrorOf([&] { records.PutRun(0, "xxxx"); }).cause, ErrorCause::kBadRecordNumber);
}

TEST(DosFilesTest, ReadOnlyRecordFilesStillRead) {
  ScratchDir dir;
  dir.Write("R.003", "abcd");
  chmod(dir.PathOf("R.003").c_str(), 0444);
  if (geteuid() == 0) {
    GTEST_SKIP() << "root writes read-only files";
  }
  Dos dos(dir.path());
  // Opening must succeed although the file cannot be written; the refusal comes with the first
  // Put.
  RecordFile records = dos.OpenRecords("r.003", 4);
  EXPECT_EQ(*records.Get(1), "abcd");
  EXPECT_EQ(FatalErrorOf([&] { records.Put(1, "x"); }).cause, ErrorCause::kPermissionDenied);
}

TEST(DosFilesTest, SafeReplacementCommitsWholeOrNotAtAll) {
  ScratchDir dir;
  dir.Write("twk.dt2", "old\r\n");
  Dos dos(dir.path());
  {
    SafeFile file = dos.Replace("TWK.DT2");
    file.WriteLine("new");
    // Dropped without Commit: the old file stays and no temporary file is left.
  }
  EXPECT_EQ(dir.Read("twk.dt2"), "old\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"twk.dt2"});
  {
    // The second argument sets the permission bits of the file that takes the old one's place,
    // which the stat below confirms.
    SafeFile file = dos.Replace("TWK.DT2", 0600);
    file.WriteLine("new");
    file.Commit();
  }
  // The name on disk keeps its lower case although the caller wrote it in capitals, so no second
  // file appears beside it.
  EXPECT_EQ(dir.Read("twk.dt2"), "new\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"twk.dt2"});
  struct stat st {};
  stat(dir.PathOf("twk.dt2").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DosFilesTest, AFullDiskIsReportedAndLeavesTheOldFile) {
  // A file size limit makes writes fail as a full disk does, for root too.
  ScratchDir dir;
  dir.Write("KEY.001", "old\r\n");
  Dos dos(dir.path());
  test::FatalError error;
  {
    test::FileSizeLimit limit(1000);
    // Write and Commit are both inside, since the failure may show at either. The exception also
    // destroys `file` on its way out, and the directory listing below shows that no temporary file
    // stays behind.
    error = FatalErrorOf([&] {
      SafeFile file = dos.Replace("KEY.001");
      file.Write(std::string(5000, 'x'));
      file.Commit();
    });
  }
  EXPECT_EQ(error.cause, ErrorCause::kDiskFull);
  EXPECT_EQ(error.message, "Disk full");
  EXPECT_EQ(dir.Read("KEY.001"), "old\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"KEY.001"});
}

TEST(DosFilesTest, LongReadsAndWritesLetTheScreenCatchUp) {
  ScratchDir dir;
  dir.Write("T.TXT", "a\r\nb\r\nc\r\n");
  Dos dos(dir.path());
  int polls = 0;
  dos.SetOnPoll([&] { ++polls; });
  TextIn in = dos.OpenInput("T.TXT");
  int after_open = polls;
  while (in.NextLine()) {
  }
  // Polls made while opening are left out, and the three lines must bring at least one each.
  // Records are counted exactly: one poll for the Put and one for the Get.
  EXPECT_GE(polls - after_open, 3);
  RecordFile records = dos.OpenRecords("R.002", 4);
  int before = polls;
  records.Put(1, "x");
  records.Get(1);
  EXPECT_EQ(polls - before, 2);
}

// Runs `work` in a child process that is killed at the first commit step of the given kind, and
// waits for it.
void KilledAt(Dos& dos, CommitStep kill_at, const std::function<void()>& work) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The hook is set after the fork, so it changes the child's copy of `dos` only, and the parent
    // can go on using its own.
    dos.SetCommitHook([kill_at](CommitStep step, std::string_view) {
      if (step == kill_at) {
        // SIGKILL cannot be caught, so no destructor gets to tidy up, as when the machine stops.
        raise(SIGKILL);
      }
    });
    // An exception must not leave the child, which would then go on running the parent's tests.
    // _exit ends it without the exit handlers and destructors copied from the parent.
    try {
      work();
    } catch (...) {
    }
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child that finishes its work, or fails in it, exits with 3 and is caught here, so no test
  // passes without having reached the step.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(DosFilesTest, WhatANameStandsFor) {
  ScratchDir dir;
  dir.Write("FILE.USR", "x");
  mkdir(dir.PathOf("DIR.USR").c_str(), 0755);
  mkfifo(dir.PathOf("FIFO.MSG").c_str(), 0644);
  symlink("NOWHERE", dir.PathOf("DANGLING.MSG").c_str());
  symlink("FILE.USR", dir.PathOf("LINK.USR").c_str());
  symlink("/dev/null", dir.PathOf("DEVICE.FLS").c_str());
  struct Case {
    const char* name;
    FileState::Kind kind;
    ErrorCause cause;
    bool link;
  };
  // The cause is compared for unreadable names only and is mere filler in the other rows. A link
  // to nothing counts as unreadable and not as absent, so its name is not taken for a free one.
  // /dev/null could be opened, but it is no regular file.
  const Case cases[] = {
      {"MISSING.USR", FileState::kAbsent, ErrorCause::kFileNotFound, false},
      {"file.usr", FileState::kReadable, ErrorCause::kFileNotFound, false},
      {"LINK.USR", FileState::kReadable, ErrorCause::kFileNotFound, true},
      {"DIR.USR", FileState::kUnreadable, ErrorCause::kFileAccess, false},
      {"FIFO.MSG", FileState::kUnreadable, ErrorCause::kFileAccess, false},
      {"DEVICE.FLS", FileState::kUnreadable, ErrorCause::kFileAccess, true},
      {"DANGLING.MSG", FileState::kUnreadable, ErrorCause::kPathNotFound, true},
      {"../x", FileState::kUnreadable, ErrorCause::kBadFileName, false},
  };
  Dos dos(dir.path());
  for (const Case& c : cases) {
    FileState state = dos.Examine(c.name);
    EXPECT_EQ(state.kind, c.kind) << c.name;
    if (c.kind == FileState::kUnreadable) {
      EXPECT_EQ(state.cause, c.cause) << c.name;
    }
    EXPECT_EQ(state.link, c.link) << c.name;
  }
  // A FIFO is refused without waiting for a writer.
  EXPECT_EQ(FatalErrorOf([&] { dos.OpenInput("FIFO.MSG"); }).cause, ErrorCause::kFileAccess);
}

TEST(DosFilesTest, AFileWithoutPermissionIsThereButUnreadable) {
  ScratchDir dir;
  dir.Write("LOCKED.USR", "x");
  test::GiveToNobody(dir.path());
  chmod(dir.PathOf("LOCKED.USR").c_str(), 0);
  // Root would read the file in spite of its mode 0, so the check runs as another user and hands
  // its finding back as text.
  auto seen = test::AsNobody([&] {
    Dos dos(dir.path());
    FileState state = dos.Examine("LOCKED.USR");
    return std::string(state.kind == FileState::kUnreadable ? MessageOf(state.cause) : "not so");
  });
  if (!seen) {
    GTEST_SKIP() << "cannot run as an unprivileged user";
  }
  EXPECT_EQ(*seen, "Permission denied");
}

TEST(DosFilesTest, AReplacementKilledWhileWritingLeavesNothing) {
  ScratchDir dir;
  dir.Write("TWK.DT2", "old\r\n");
  Dos dos(dir.path());
  // At this step the new file has no name in the directory yet, so nothing is left to remove. At
  // kRename, which the next test uses, it does have one.
  KilledAt(dos, CommitStep::kSync, [&] {
    SafeFile file = dos.Replace("TWK.DT2");
    file.Write(std::string(1 << 20, 'n'));
    file.Commit();
  });
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"TWK.DT2"});
  EXPECT_EQ(dir.Read("TWK.DT2"), "old\r\n");
}

TEST(DosFilesTest, OnlyStaleTemporariesAreRemoved) {
  ScratchDir dir;
  dir.Write("TWK.DT2", "old\r\n");
  // The name resembles that of a temporary file, but the resemblance alone must not get it
  // removed.
  dir.Write(".twk-notes.txt", "someone else's");
  Dos dos(dir.path());
  // A writer stopped just before its rename holds its complete temporary file...
  int ready[2];
  // The pipe tells the parent that the child has reached its rename. Without that signal the
  // directory could be listed before the temporary file is there.
  ASSERT_EQ(pipe(ready), 0);
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    dos.SetCommitHook([&](CommitStep step, std::string_view) {
      if (step == CommitStep::kRename) {
        ssize_t ignored = write(ready[1], "r", 1);
        (void)ignored;
        // The child stays alive here, still holding its file, until the parent kills it.
        pause();
      }
    });
    SafeFile file = dos.Replace("TWK.DT2");
    file.WriteLine("new");
    file.Commit();
    _exit(3);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  std::vector<std::string> held = dir.Names();
  ASSERT_EQ(held.size(), 3u);  // the notes, the temporary file, TWK.DT2
  dos.RemoveStaleTemporaries();
  EXPECT_EQ(dir.Names(), held) << "a living writer's file stays";
  // ...until it dies: then its file is stale.
  kill(writer, SIGKILL);
  // Waiting makes sure that the child is gone, and with it its hold on the file, before the next
  // removal is tried.
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(dir.Names(), held);
  dos.RemoveStaleTemporaries();
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{".twk-notes.txt", "TWK.DT2"}));
  EXPECT_EQ(dir.Read("TWK.DT2"), "old\r\n");
  close(ready[0]);
  close(ready[1]);
}

TEST(DosFilesTest, ALinkIsKeptAndNothingIsWrittenOutsideThroughOne) {
  ScratchDir dir;
  ScratchDir elsewhere;
  elsewhere.Write("real.dt2", "old\r\n");
  elsewhere.Write("REAL.003", "abcd");
  symlink(elsewhere.PathOf("real.dt2").c_str(), dir.PathOf("twk.dt2").c_str());
  symlink(elsewhere.PathOf("REAL.003").c_str(), dir.PathOf("KEY.003").c_str());
  symlink(elsewhere.PathOf("gone.dt1").c_str(), dir.PathOf("twk.dt1").c_str());
  Dos dos(dir.path());
  // A file replaced whole: the target is replaced beside itself and the link stays.
  SafeFile file = dos.Replace("TWK.DT2", -1);
  file.WriteLine("new");
  file.Commit();
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it and report the regular file behind
  // it.
  ASSERT_EQ(lstat(dir.PathOf("twk.dt2").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(elsewhere.Read("real.dt2"), "new\r\n");
  EXPECT_EQ(elsewhere.Names(), (std::vector<std::string>{"REAL.003", "real.dt2"}));
  // A link to nothing is not followed to create its target.
  EXPECT_EQ(FatalErrorOf([&] { dos.Replace("twk.dt1"); }).cause, ErrorCause::kPathNotFound);
  // A record file is read through a link but never written through one.
  EXPECT_EQ(*dos.OpenRecords("KEY.003", 4, false).Get(1), "abcd");
  // The refusal comes at opening, unlike that of a read-only file, which still opens and fails at
  // its first Put.
  EXPECT_EQ(FatalErrorOf([&] { dos.OpenRecords("KEY.003", 4); }).cause, ErrorCause::kFileAccess);
  // Deleting removes the link, not what it names; a name already gone is no error.
  dos.Delete("KEY.003");
  EXPECT_EQ(elsewhere.Read("REAL.003"), "abcd");
  EXPECT_FALSE(dos.DeleteIfPresent("KEY.003"));
  EXPECT_EQ(FatalErrorOf([&] { dos.Delete("KEY.003"); }).cause, ErrorCause::kFileNotFound);
}

}  // namespace
}  // namespace twk
