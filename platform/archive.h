// SPDX-License-Identifier: MIT
#pragma once
// Archives read member by member: ZIP, LHA and the other formats the archive library knows
// (no member is ever held whole). Member names are matched without regard to case.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

struct archive;

namespace twk {

// An archive that is damaged, cut short or no archive at all; what() says what the archive
// library found.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArchiveIn {
 public:
  // Opens the archive under its name in the working directory. A file that cannot be opened is a
  // RuntimeError; one that is no archive an ArchiveError.
  ArchiveIn(Dos& dos, std::string_view name);
  ~ArchiveIn();
  ArchiveIn(const ArchiveIn&) = delete;
  ArchiveIn& operator=(const ArchiveIn&) = delete;

  // Moves to the next member that is a file and answers its name (as stored, a leading "./"
  // removed), or nothing after the last one.
  std::optional<std::string> NextMember();
  // Moves on to the member of that name, in any case; false when the archive holds none.
  bool FindMember(std::string_view name);
  // Up to `size` bytes more of the current member; 0 at its end.
  std::size_t Read(char* data, std::size_t size);
  // The rest of the current member as text lines, under the rules of the DOS text files. The
  // archive must outlive the lines. A damaged member ends its lines early: CheckRead tells.
  TextIn Text();
  // The rest of the current member copied into a temporary file without a name (it goes with
  // the process, however that ends), as text lines that can be read again by their offset.
  TextIn Extract();
  // An ArchiveError when a read of the current member's lines failed.
  void CheckRead() const;
  // Reads the rest of the current member, so that a damaged one is an ArchiveError.
  void Drain();
  const std::string& name() const { return name_; }

 private:
  [[noreturn]] void Fail() const;
  static ssize_t ReadText(void* cookie, char* data, std::size_t size);

  std::string name_;
  std::string directory_;
  int fd_ = -1;
  archive* archive_ = nullptr;
  std::string text_error_;  // why the member's lines ended early
};

// True when two member names are the same name in any case.
bool SameMemberName(std::string_view a, std::string_view b);

}  // namespace twk
