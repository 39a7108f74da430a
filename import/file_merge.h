// SPDX-License-Identifier: MIT
#pragma once
// The file index merge: a list of new files (the dialer's file capture, a packet's NEWFILES.DAT)
// and the stored file index become a new index in name order, each name once. Stored records
// stay as they are; a new name that no stored record has gets the record of its first line.
//
// The new files are sorted within a fixed budget of memory: what does not fit goes, in sorted
// runs, to a temporary file without a name beside the database, and the runs are merged as the
// index is written. A listing of any length costs no more memory than the budget.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/capture.h"
#include "formats/file_details.h"
#include "platform/dos_files.h"
#include "platform/runtime_error.h"

namespace twk {

// A file line of the listing as the merge sorts it: its name field and where the line begins,
// packed so that keys sort by name and, for equal names, in listing order.
class NameKey {
 public:
  static constexpr int kOffsetBits = 40;

  NameKey() = default;
  NameKey(std::string_view name, std::int64_t offset);
  // True when a line at that offset can be a key: the listing is below a terabyte.
  static bool Fits(std::int64_t offset) { return offset >= 0 && (offset >> kOffsetBits) == 0; }

  std::int64_t Offset() const;
  std::array<char, kFileNameLength> NameBytes() const;
  bool SameName(const NameKey& other) const;
  // The name as two words that compare as its bytes do.
  std::uint64_t name_high() const { return high_; }
  std::uint32_t name_low() const { return static_cast<std::uint32_t>(low_ >> kOffsetBits); }
  auto operator<=>(const NameKey&) const = default;

 private:
  std::uint64_t high_ = 0;  // name bytes 1-8, the first in the top byte
  std::uint64_t low_ = 0;   // name bytes 9-11, then the offset
};

// One new file as the sort holds it: its key, its record's fields after the name, its area and
// its whole name (a number in the sort's names; 0 where the name field says it).
struct ListedFile {
  static constexpr std::size_t kFieldsLength = file_record::kDataLength - kFileNameLength;

  NameKey key;
  std::array<char, kFieldsLength> fields;
  std::uint32_t area = 0;
  std::uint32_t whole_name = 0;

  // Writes the file's record at `out` (kFileRecordLength bytes).
  void PutRecord(char* out) const;
};

// The new files of a listing in name order, the first line of each name only.
class NewFileSort {
 public:
  static constexpr std::size_t kBudgetBytes = 16 << 20;
  // The bytes of whole names held; beyond them a file keeps the name its name field says.
  static constexpr std::size_t kNameBudgetBytes = 8 << 20;

  // Runs that do not fit the budget go to a temporary file in `directory`.
  explicit NewFileSort(std::string directory, std::size_t budget_bytes = kBudgetBytes);

  void Add(const FileCaptureLine& line);
  // Ends the adding; the files then come through Next.
  void Finish();
  // The next file, or nothing after the last.
  const ListedFile* Peek();
  void Pop() { peeked_ = false; }
  // Gives the files again from the first.
  void Rewind();
  // Frees everything held, the temporary file too: the files are not given again.
  void Release();
  // The sorted runs written to the temporary file; 0 while everything fits in memory.
  std::size_t runs() const { return runs_.size(); }
  // A file's whole name: the name its name field says where it has none of its own.
  std::string WholeName(const ListedFile& file) const;
  // The areas of the files, area n at index n - 1, and whether the listing was a board's (which
  // keeps them, with the whole names, in a details file).
  std::vector<FileArea> areas;
  bool board_listing = false;

 private:
  struct Run {
    std::int64_t first;  // the index of its first file in the temporary file
    std::int64_t count;
    std::int64_t taken = 0;
    std::vector<ListedFile> buffer;
    std::size_t at = 0;
  };
  void SortUnique();
  void Spill();
  bool Fill(Run& run);
  // The next file in order (of the files in memory, or of a run's buffer, valid until the run is
  // filled again); null after the last.
  const ListedFile* Smallest();

  std::string directory_;
  std::size_t capacity_;  // files held in memory at most
  // A file's key and its place in files_, which is what is sorted.
  struct Ordered {
    NameKey key;
    std::uint32_t index;
  };

  std::vector<ListedFile> files_;
  std::string names_;                   // the whole names, end to end
  std::vector<std::uint32_t> name_at_;  // where whole name n + 1 begins in names_
  std::vector<Ordered> order_;          // files_ in name order, each name once
  std::size_t next_ = 0;                // of order_, once everything fits in memory
  UniqueFd spill_;
  std::int64_t spilled_ = 0;  // files in the temporary file
  std::vector<Run> runs_;
  // The runs with files left, a heap with the run of the smallest next file on top; the run of
  // the file given last is put back at the next call, once it has been filled again.
  std::vector<std::uint32_t> merging_;
  std::optional<std::uint32_t> given_from_;
  bool merge_begun_ = false;
  std::optional<NameKey> last_;  // the last file given, whose name is not given again
  const ListedFile* current_ = nullptr;
  ListedFile held_{};  // the current file, where it came from a run
  bool peeked_ = false;
  bool ended_ = false;
};

// Reads a listing (a file capture, a board's list of new files) once: each file line goes into
// the sort; answers how many lines count as new files (the status line's figure). The areas of
// a board's listing go into the sort with its files.
template <typename Listing>
std::int64_t ReadListedFiles(Listing& listing, NewFileSort& sorted) {
  std::int64_t counted = 0;
  FileCaptureLine line;
  while (listing.Next(line)) {
    counted += line.counted ? 1 : 0;
    if (line.file_line) {
      if (!NameKey::Fits(line.offset)) {
        throw RuntimeError(ErrorCause::kFileAccess, listing.name());
      }
      sorted.Add(line);
    }
  }
  if constexpr (requires { listing.TakeAreas(); }) {
    sorted.areas = listing.TakeAreas();
    sorted.board_listing = true;
  }
  sorted.Finish();
  return counted;
}

// Writes the new index of `index_name` into `out`, a replacement made here and not yet committed:
// the stored records, put in name order when they are not, and the records of the new files
// among them, which spends the sort. Answers the number of records written. Where `details` is
// given (a board's listing), the details file of the system `key` is written alongside into it, not
// yet committed either: each stored record keeps the details the old file holds for its name field
// (or takes those of its listed file where it has none), each new one gets its own.
std::int64_t WriteMergedIndex(Dos& dos, std::string_view index_name, NewFileSort& sorted,
                              std::optional<SafeFile>& out);
std::int64_t WriteMergedIndex(Dos& dos, std::string_view index_name, NewFileSort& sorted,
                              std::optional<SafeFile>& out, std::string_view key,
                              std::optional<FileDetailsWriter>& details);

}  // namespace twk
