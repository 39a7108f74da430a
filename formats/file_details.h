// SPDX-License-Identifier: MIT
#pragma once
// What a board's list of new files tells of each file beyond its record in the file index: the
// file's whole name, which the record's 11-character name field cuts when it is no 8.3 name, and
// the area the listing shows it in, under a heading "(L) LIBRARY (D) DIRECTORY" (the library's
// number and short name, the directory's number and long name). A board's file index has its
// details file beside it, written in the same commit as the index; a system of captures has none.
//
// KEY.FLD, every number an unsigned little-endian one:
//
//   offset  width  of each entry, one per file record, in the order of the name fields (which
//                  is the order of the file index), 32 bytes each from the start of the file:
//        0     11  the name field of the file's record
//       11      1  0
//       12      4  the file's area: its number in the area table, from 1; 0 for none
//       16      8  where the whole name begins in the text part
//       24      4  the length of the whole name; 0 where it is the name field written NAME.EXT
//       28      4  0
//   then the text part: the whole names and the areas' headings, end to end;
//   then the area table: for each area, where its heading begins in the text part and its
//                  length, 8 bytes each;
//   last the trailer, 32 bytes: the number of entries, the offset of the text part, the number
//                  of areas and the offset of the area table, 8 bytes each.
//
// Readers find a file's details by its name field, never by its record number alone: an entry
// without a record, or a record without an entry (a file stored before the details were kept),
// reads as a file without details.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/system_db.h"
#include "platform/dos_files.h"

namespace twk {

// The area a file is listed in, from its heading line.
struct FileArea {
  std::string heading;  // the heading line as listed, blanks trimmed: "(3) BBS (2) Doors/Games"
  int library_number = 0;
  std::string library;  // the library's short name: "BBS"
  int directory_number = 0;
  std::string directory;  // the directory's long name, which may hold "/": "Doors/Games"
};

// The area of a heading line "(L) LIBRARY (D) DIRECTORY"; nothing for any other line.
std::optional<FileArea> AreaOfHeading(std::string_view line);

// The name a name field stands for: the base name without its blanks, a dot and the extension
// (none after a name without extension): "UNP     C  " is "UNP.C".
std::string WrittenName(std::string_view name_field);
// True when the name is the one the name field says (WrittenName).
bool SaysName(std::string_view name_field, std::string_view name);

// One file's details.
struct FileDetails {
  std::string name_field;  // the name field of its record (11 bytes)
  std::string name;        // the whole name, as the listing gave it
  int area = 0;            // its number in the area table, from 1; 0 for none
};

// The name of a system's details file: the key and ".FLD".
std::string FileDetailsName(std::string_view key);

// A system's details file, read. Opened once; the areas are read then, the entries as they are
// asked for. A file that is absent (a system of captures, a board stored before the details
// were kept) holds nothing; one that is there but cannot be read is a RuntimeError (ReadError)
// with its cause, and one whose layout is broken holds nothing.
class FileDetailsFile {
 public:
  FileDetailsFile() = default;
  static FileDetailsFile Open(Dos& dos, std::string_view key);

  bool present() const { return input_.has_value(); }
  std::int64_t Count() const { return count_; }
  // The areas, area n at index n - 1.
  const std::vector<FileArea>& Areas() const { return areas_; }
  // The area of a file's details; nothing for a file without area.
  const FileArea* AreaOf(const FileDetails& details) const;

  // Entry n, 1 <= n <= Count().
  FileDetails Get(std::int64_t n) const;
  // The details of the file whose record has the name field, if the file holds them.
  std::optional<FileDetails> Find(std::string_view name_field) const;
  // The details of the file of a record: its entry, or for a file without one its name field
  // written NAME.EXT and no area.
  FileDetails Of(std::string_view name_field) const;
  // Every entry in order, each handed to `use`, which answers false to stop. The entries are
  // read in runs.
  template <typename Use>
  void ForEach(Use&& use) const {
    std::string run;
    for (std::int64_t first = 1; first <= count_; first += kRun) {
      std::size_t got = ReadEntries(first, run);
      for (std::size_t k = 0; k < got; ++k) {
        if (!use(Decode(EntryIn(run, k)))) {
          return;
        }
      }
    }
  }

 private:
  friend class FileDetailsCursor;
  static constexpr std::int64_t kRun = 4096;

  // Entries `first` on, up to kRun of them, into `run`: how many it got.
  std::size_t ReadEntries(std::int64_t first, std::string& run) const;
  static std::string_view EntryIn(std::string_view run, std::size_t k);
  FileDetails Decode(std::string_view entry) const;
  std::string Text(std::uint64_t offset, std::uint64_t length) const;

  std::optional<InputFile> input_;
  std::int64_t count_ = 0;
  std::uint64_t text_at_ = 0;
  std::uint64_t text_end_ = 0;
  std::vector<FileArea> areas_;
};

// The sequential reading of a details file, entry after entry, for a writer that walks the
// file index in order: Take(name_field) answers the entry of that name field, passing the
// entries of the names below it.
class FileDetailsCursor {
 public:
  explicit FileDetailsCursor(const FileDetailsFile& file) : file_(file) {}
  std::optional<FileDetails> Take(std::string_view name_field);

 private:
  const FileDetailsFile& file_;
  std::int64_t first_ = 1;  // the entry the run begins with
  std::string run_;
  std::size_t got_ = 0;  // entries in the run
  std::size_t at_ = 0;   // the next of them
};

// A details file being written, by safe replacement: the areas first or as they come, then the
// entries in order of their name fields. Finish writes the text, the area table and the
// trailer; the file replaces the old one at Commit.
class FileDetailsWriter {
 public:
  FileDetailsWriter(Dos& dos, std::string_view key);

  // The number of the area (from 1), the area added when it is new.
  int AddArea(const FileArea& area);
  // The entry of the next file record. A whole name that is the name field written NAME.EXT, or
  // none (empty), is not kept twice.
  void Add(std::string_view name_field, std::string_view name, int area);
  std::int64_t count() const { return count_; }
  void Finish();
  void StartWriteBack() { file_.StartWriteBack(); }
  void Commit(SafeFile::DirectorySync directory = SafeFile::DirectorySync::kNow) {
    file_.Commit(directory);
  }
  // The file being written, for SafeFile::SyncTogether before its commit.
  SafeFile& file() { return file_; }

 private:
  void Flush();

  SafeFile file_;
  std::string entries_;  // waiting to be written
  std::string text_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> area_text_;
  std::unordered_map<std::string, int> areas_;  // heading to number
  std::int64_t count_ = 0;
};

}  // namespace twk
