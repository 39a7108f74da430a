// SPDX-License-Identifier: MIT
#pragma once
// DOS file services of the emulated PC, confined to one working directory.
//
// Names are resolved as DOS would: case-insensitively, and only inside the working directory. A
// name with a path separator, a NUL, or that is empty, "." or "..", is refused with "Bad file
// name". Every failure is a RuntimeError with the runtime's message for its cause.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/find_record.h"
#include "platform/runtime_error.h"

namespace twk {

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosNoMoreFiles = 18;

// Called before every read of a file's bytes (a block of a text file, records, a digest) with
// the file's name and the offset the read starts at; an answer other than 0 is taken for the
// read's error number. Tests use it to make a read fail half-way; programs leave it empty, and
// the read path then only tests it once per block.
using ReadHook = std::function<int(std::string_view, std::int64_t)>;

// Lines of a text file: CR LF, a lone LF or a lone CR end a line; byte 26 ends the file.
//
// The file is read in blocks and its line ends are found by scanning the block, so a line comes
// straight out of the block without a copy. A line longer than the block comes in pieces, each
// as long as the block allows: a line of any length costs no more memory than the block.
class TextIn {
 public:
  // The largest read block; a small file gets a block of its size.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // A whole line, or a piece of a line longer than the block (at least 4096 bytes, then); its
  // text is valid until the next read.
  struct Piece {
    std::string_view text;
    std::int64_t offset = 0;  // of the piece's first byte in the file
    bool first = true;        // the piece begins its line
    bool last = true;         // the piece ends its line
  };

  // `poll` (may be null) is called on every line read, so the screen can follow slow work.
  TextIn(std::FILE* file, std::string name, const std::function<void()>* poll = nullptr,
         const ReadHook* read_hook = nullptr);
  ~TextIn();
  TextIn(const TextIn&) = delete;
  TextIn& operator=(const TextIn&) = delete;
  TextIn(TextIn&& other) noexcept;

  // True when no byte is left before the end of the file.
  bool AtEnd();
  // The next whole line without its line end; "Input past end of file" when there is none.
  std::string ReadLine();
  // The next line, or nothing at the end of the file.
  std::optional<std::string> NextLine();
  // The next line or piece of a line, without its line end; false at the end of the file. Polls
  // once per block read rather than per line.
  bool NextPiece(Piece& piece);
  // The first bytes (at most out.size()) of the line that begins at `offset`, read afresh from the
  // file and cut at its line end; the sequential reading is not disturbed. For a file (not a
  // stream in memory) it is a positioned read, which several threads may make at once.
  std::string_view LineStartAt(std::int64_t offset, std::span<char> out) const;
  // The next value under the comma and quote rules of the configuration files.
  std::string ReadValue();
  // The next numeric value: as far as its characters form a decimal number, else 0.
  double ReadNumber();
  const std::string& name() const { return name_; }
  // Calls the poll hook no more: for a file handed to a helper thread, since the hook serves the
  // screen, which only the main thread touches.
  void StopPolling() { poll_ = nullptr; }

 private:
  bool Fill();      // reads more of the file into the block; false when none is left
  void LoadLine();  // makes line_ the next line when the current one is used up
  [[noreturn]] void PastEnd() const;
  [[noreturn]] void ReadFailed() const;
  void BeforeRead(std::int64_t offset) const;  // the read hook's error, if it gives one

  std::FILE* file_;
  std::string name_;
  std::size_t capacity_;  // of block_: a line longer than that comes in pieces
  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;  // the unread bytes are block_[begin_, end_)
  std::size_t end_ = 0;
  std::int64_t block_offset_ = 0;  // where block_[0] stands in the file
  bool drained_ = false;           // every byte of the file has been read into the block
  bool ended_ = false;             // byte 26 or the end of the file was reached
  bool after_cr_ = false;          // a CR ended the last line: a LF right after it belongs to it
  bool mid_line_ = false;          // the last piece did not end its line
  std::string line_;               // the line values are being read from
  std::size_t pos_ = 0;            // position within line_
  bool in_line_ = false;           // line_ holds a line not yet used up
  const std::function<void()>* poll_ = nullptr;
  const ReadHook* read_hook_ = nullptr;
};

// A step whose order on disk decides what a crash leaves: a flush to disk, a rename that puts a
// file in place, a delete.
enum class CommitStep { kSync, kRename, kDelete };
// Called just before every commit step with the name of the file concerned. Tests use it to stop
// a process at a chosen step; programs leave it empty.
using CommitHook = std::function<void(CommitStep, std::string_view)>;

// A file written whole by safe replacement: a temporary file beside the file it replaces,
// flushed to disk and renamed over the old one by Commit. Destroyed without Commit, it leaves the
// old file as it was and no temporary file behind.
//
// Where the file system allows it the temporary file has no name until it is complete (it is
// given one just before the rename), so a process killed while it writes leaves nothing. Either
// way the writer holds an advisory lock on the temporary file for as long as it lives: a
// temporary file that nobody holds was left by a process that died, and RemoveStaleTemporaries
// removes it. A name that is a symbolic link keeps the link: the link's target is replaced.
class SafeFile {
 public:
  SafeFile(std::string directory, std::string final_name, std::string display_name, int mode,
           const CommitHook* hook = nullptr);
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  SafeFile(SafeFile&& other) noexcept;

  void Write(std::string_view bytes);
  // Writes the text and a line end (CR LF).
  void WriteLine(std::string_view text);
  // Starts putting what is written so far on the disk, so that Commit has less to wait for.
  void StartWriteBack();
  void Commit();

 private:
  [[noreturn]] void Fail(int error_number);
  void Discard();
  void OpenNamed(mode_t mode);
  void NameUnnamed();
  void Step(CommitStep step) const;

  std::string directory_;
  std::string final_path_;
  std::string temp_path_;  // empty while the temporary file has no name
  std::string display_name_;
  std::FILE* file_ = nullptr;
  const CommitHook* hook_ = nullptr;
};

// The runtime numbers records with long integers: a record beyond is "Bad record number", the
// cause, where the file system would only answer that the file cannot grow so far.
inline constexpr std::int64_t kMaxRecordNumber = 2147483647;

// A random-access file of fixed-length records numbered from 1.
class RecordFile {
 public:
  // `poll` (may be null) is called on every record access, so the screen can follow slow work.
  RecordFile(int fd, std::size_t record_length, std::string name,
             const std::function<void()>* poll = nullptr, const CommitHook* hook = nullptr,
             const ReadHook* read_hook = nullptr);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;

  std::size_t record_length() const { return record_length_; }
  // Whole records the file holds.
  std::int64_t Count() const;
  // Record n, or nothing when the file does not hold it whole.
  std::optional<std::string> Get(std::int64_t n) const;
  // Records first to first + count - 1 in one read, as far as the file holds them whole: the
  // bytes of the whole records read (a multiple of the record length, empty past the end).
  std::string GetRun(std::int64_t first, std::int64_t count) const;
  // The same into `records`, which keeps its room from one run to the next.
  void GetRun(std::int64_t first, std::int64_t count, std::string& records) const;
  // Writes record n (bytes cut or padded with zero bytes to the record length); a record beyond
  // the end extends the file. n runs from 1 to kMaxRecordNumber.
  void Put(std::int64_t n, std::string_view bytes);
  // Writes records first, first + 1, ... (the bytes of whole records) in one write, and starts
  // putting them on the disk, so that a later Sync has little left to wait for.
  void PutRun(std::int64_t first, std::string_view records);
  // Flushes the file's data to disk.
  void Sync();
  // The file's length in bytes.
  std::int64_t Size() const;
  // Cuts the file back to `bytes` bytes.
  void CutTo(std::int64_t bytes);
  const std::string& name() const { return name_; }
  // Calls the poll hook no more: for a file handed to a helper thread, since the hook serves the
  // screen, which only the main thread touches.
  void StopPolling() { poll_ = nullptr; }

 private:
  [[noreturn]] void Fail(int error_number) const;
  // Reads up to `count` bytes at `offset`: how many it got, 0 at the end of the file.
  std::size_t ReadAt(char* to, std::size_t count, std::int64_t offset) const;

  int fd_;
  std::size_t record_length_;
  std::string name_;
  const std::function<void()>* poll_ = nullptr;
  const CommitHook* hook_ = nullptr;
  const ReadHook* read_hook_ = nullptr;
};

// Consecutive records written through a bounded buffer: one write per run of about a megabyte.
// What the buffer holds reaches the file only by Flush; a writer left without it (an import
// stopped by an error) writes nothing more.
class RecordWriter {
 public:
  static constexpr std::size_t kRunBytes = 1 << 20;

  RecordWriter(RecordFile& file, std::int64_t first);
  // Room for the next record, to be filled whole; valid until the next call.
  std::span<char> Next();
  // Writes the records the buffer holds.
  void Flush();

 private:
  RecordFile& file_;
  std::int64_t first_;  // the record number of the buffer's first record
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

// What a name stands for in the working directory. A file that is there but cannot be read (no
// permission, a directory, a FIFO, a device, a dangling link, an I/O error) is never absent.
struct FileState {
  enum Kind { kAbsent, kReadable, kUnreadable };
  Kind kind = kAbsent;
  ErrorCause cause = ErrorCause::kFileNotFound;  // why an unreadable file cannot be read
  bool link = false;                             // the name is a symbolic link

  bool Present() const { return kind != kAbsent; }
};

// The size and a 64-bit digest of a file's bytes, to know a file again. The digest is the FNV-1a
// step taken on the bytes eight at a time (as a word in the machine's order), then one at a time
// on the last ones, so that a large capture costs little more than reading it.
struct Fingerprint {
  std::int64_t size = 0;
  std::uint64_t digest = 0xCBF29CE484222325ULL;  // the FNV-1a offset basis for no bytes

  bool operator==(const Fingerprint&) const = default;
  // Takes further bytes into the size and the digest. Bytes given in several calls give the
  // digest of the same bytes in one call when every call but the last gives a multiple of 8.
  void Add(std::string_view bytes);
};
Fingerprint FingerprintOfBytes(std::string_view bytes);

class Dos {
 public:
  // The working directory; every name is resolved inside it.
  explicit Dos(std::string directory);

  const std::string& directory() const { return directory_; }
  // Called on every open and close, so a backend can catch up with the screen during slow work.
  void SetOnPoll(std::function<void()> on_poll) { on_poll_ = std::move(on_poll); }

  // The name as it stands in the directory (an existing file of another case is the same file),
  // or the name as given when no such file exists. Refuses names that could leave the directory.
  std::string Resolve(std::string_view name) const;
  // Called before every commit step (flush to disk, rename, delete); empty in the programs.
  void SetCommitHook(CommitHook hook) { commit_hook_ = std::move(hook); }
  // Called before every read of a file's bytes; empty in the programs.
  void SetReadHook(ReadHook hook) { read_hook_ = std::move(hook); }

  // True when the name is a regular file that can be opened for reading.
  bool CanOpen(std::string_view name) const;
  // Whether the name is absent, readable, or there but unreadable and why. A FIFO or a device is
  // never opened.
  FileState Examine(std::string_view name) const;
  // The size and digest of the file's bytes now, or nothing when it is absent; a ReadError when
  // it is there but cannot be read.
  std::optional<Fingerprint> FingerprintOf(std::string_view name) const;

  TextIn OpenInput(std::string_view name);
  SafeFile Replace(std::string_view name, int mode = 0644);
  // For writing the file is created when absent, and a symbolic link is refused, so nothing
  // outside the working directory is written through one; for reading it must exist.
  RecordFile OpenRecords(std::string_view name, std::size_t record_length, bool writable = true);
  // Deletes the name itself (a symbolic link, never its target).
  void Delete(std::string_view name);
  // The same, where a file that is gone already is no error; true when it was there.
  bool DeleteIfPresent(std::string_view name);
  // Removes the temporary files of safe replacements that no living process holds, in the
  // working directory and, for a name that is a symbolic link, beside the link's target.
  void RemoveStaleTemporaries();
  void RemoveStaleTemporariesBeside(std::string_view name);

  // Directory search with DOS wildcards over 8.3 names, written into the record as DOS does;
  // answers 0, or kDosFileNotFound / kDosPathNotFound / kDosNoMoreFiles.
  int FindFirst(std::string_view pattern, int attributes, FindRecordBytes& record);
  int FindNext(FindRecordBytes& record);
  // The names matching the pattern that the search for files passes over although they are
  // there: a directory, a FIFO, a device, a socket, a dangling link. Upper-case, in name order.
  std::vector<std::string> FindNonFiles(std::string_view pattern) const;

 private:
  struct Entry {
    std::string name;  // upper-case 8.3 form
    std::uint8_t attribute;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
  };
  std::string PathOf(std::string_view name) const;
  void Poll() const;
  const std::function<void()>* PollHook() const { return &on_poll_; }
  void Step(CommitStep step, std::string_view name) const;

  std::string directory_;
  std::function<void()> on_poll_;
  CommitHook commit_hook_;
  ReadHook read_hook_;
  std::uint32_t search_id_ = 0;
  std::vector<Entry> found_;
};

// True when the name is a DOS 8.3 file name (up to 8 characters, optionally a dot and up to 3).
bool IsDosName(std::string_view name);
// DOS wildcard match of a name against a pattern, both 8.3, case-insensitive.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace twk
