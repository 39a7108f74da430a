// SPDX-License-Identifier: MIT
#pragma once
// DOS file services of the emulated PC, confined to one working directory.
//
// Names are resolved as DOS would: case-insensitively, and only inside the working directory. A
// name with a path separator, a NUL, or that is empty, "." or "..", is refused with "Bad file
// name". Every failure is a RuntimeError with the runtime's message for its cause.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twk {

// The 43-byte record of a directory search (the DOS disk transfer area layout).
using FindRecordBytes = std::array<std::uint8_t, 43>;

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosNoMoreFiles = 18;

// Lines of a text file: CR LF, a lone LF or a lone CR end a line; byte 26 ends the file.
class TextIn {
 public:
  // `poll` (may be null) is called on every line read, so the screen can follow slow work.
  TextIn(std::FILE* file, std::string name, const std::function<void()>* poll = nullptr);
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
  // The next value under the comma and quote rules of the configuration files.
  std::string ReadValue();
  // The next numeric value: as far as its characters form a decimal number, else 0.
  double ReadNumber();
  const std::string& name() const { return name_; }

 private:
  int Peek();
  int Get();
  bool LoadLine();  // makes line_ the next line when the current one is used up
  [[noreturn]] void PastEnd() const;

  std::FILE* file_;
  std::string name_;
  bool ended_ = false;    // byte 26 or the end of the file was read
  std::string line_;      // the line values are being read from
  std::size_t pos_ = 0;   // position within line_
  bool in_line_ = false;  // line_ holds a line not yet used up
  const std::function<void()>* poll_ = nullptr;
};

// A file written whole by safe replacement: a temporary file in the same directory, flushed to
// disk and renamed over the old one by Commit. Destroyed without Commit, it leaves the old file as
// it was and no temporary file behind.
class SafeFile {
 public:
  SafeFile(std::string directory, std::string final_name, std::string display_name, int mode);
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  SafeFile(SafeFile&& other) noexcept;

  void Write(std::string_view bytes);
  // Writes the text and a line end (CR LF).
  void WriteLine(std::string_view text);
  void Commit();

 private:
  [[noreturn]] void Fail(int error_number);
  void Discard();

  std::string directory_;
  std::string final_path_;
  std::string temp_path_;
  std::string display_name_;
  std::FILE* file_ = nullptr;
};

// A random-access file of fixed-length records numbered from 1.
class RecordFile {
 public:
  // `poll` (may be null) is called on every record access, so the screen can follow slow work.
  RecordFile(int fd, std::size_t record_length, std::string name,
             const std::function<void()>* poll = nullptr);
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
  // Writes record n (bytes cut or padded with zero bytes to the record length); a record beyond
  // the end extends the file.
  void Put(std::int64_t n, std::string_view bytes);
  // Flushes the file's data to disk.
  void Sync();
  const std::string& name() const { return name_; }

 private:
  [[noreturn]] void Fail(int error_number) const;

  int fd_;
  std::size_t record_length_;
  std::string name_;
  const std::function<void()>* poll_ = nullptr;
};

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
  // True when the name is a regular file that can be opened for reading.
  bool CanOpen(std::string_view name) const;
  // True when the directory holds an entry of that name in any case, of any kind and however
  // readable (a file that must not be overwritten).
  bool Exists(std::string_view name) const;

  TextIn OpenInput(std::string_view name);
  SafeFile Replace(std::string_view name, int mode = 0644);
  RecordFile OpenRecords(std::string_view name, std::size_t record_length);
  void Delete(std::string_view name);

  // Directory search with DOS wildcards over 8.3 names, written into the record as DOS does;
  // answers 0, or kDosFileNotFound / kDosPathNotFound / kDosNoMoreFiles.
  int FindFirst(std::string_view pattern, int attributes, FindRecordBytes& record);
  int FindNext(FindRecordBytes& record);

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

  std::string directory_;
  std::function<void()> on_poll_;
  std::uint32_t search_id_ = 0;
  std::vector<Entry> found_;
};

// True when the name is a DOS 8.3 file name (up to 8 characters, optionally a dot and up to 3).
bool IsDosName(std::string_view name);
// DOS wildcard match of a name against a pattern, both 8.3, case-insensitive.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace twk
