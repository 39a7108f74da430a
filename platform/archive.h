// SPDX-License-Identifier: MIT
#pragma once
// Archives read member by member: ZIP, LHA and the other formats the archive library knows
// within itself (no member is ever held whole, and no outside program is ever started). Member
// names are matched without regard to case. And the one archive written: a ZIP to be sent.

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/input_file.h"

struct archive;

namespace twk {

// An archive that is damaged, cut short or no archive at all, or one that is refused: what()
// says what the archive library found or why it is refused, file() which archive.
class ArchiveError : public std::runtime_error {
 public:
  enum class Kind {
    kDamaged,
    // The input is compressed in a way only an outside program would read, which never runs.
    kUnknownFormat,
    // A member, or the members together, unpack to more than the archive's limit (UnpackLimit).
    kTooLarge,
    // A compressed stream inside another (gzip of a gzip): refused before anything is unpacked.
    kFilterInFilter,
  };

  ArchiveError(const std::string& cause, std::string file, Kind kind = Kind::kDamaged,
               std::int64_t limit = 0)
      : std::runtime_error(cause), file_(std::move(file)), kind_(kind), limit_(limit) {}
  const std::string& file() const { return file_; }
  Kind kind() const { return kind_; }
  // Of an archive too large: the limit it passes, in bytes.
  std::int64_t limit() const { return limit_; }
  bool unknown_format() const { return kind_ == Kind::kUnknownFormat; }
  // Refused, rather than found damaged: it would fill the disk or memory.
  bool refused() const { return kind_ == Kind::kTooLarge || kind_ == Kind::kFilterInFilter; }

 private:
  std::string file_;
  Kind kind_;
  std::int64_t limit_;
};

// The most an archive of `archive_size` bytes may unpack to, any one member and all of them
// together: 256 times its size and 64 MB more, so that no archive can fill the disk.
std::int64_t UnpackLimit(std::int64_t archive_size);

// A member copied out of the archive, to be read again as often as needed without it: held in
// memory up to kHeldBytes, a larger one in a temporary file without a name (it goes with the
// process, however that ends). Copies share the member. A held member may be read by another
// thread while the archive is still filling it: its reads wait for the bytes they need.
class MemberFile {
 public:
  static constexpr std::size_t kHeldBytes = 8 << 20;

  MemberFile(UniqueFd fd, std::string name, std::int64_t size);

  // Up to `size` bytes at `offset`, fewer only at the end: how many it got.
  std::size_t ReadAt(char* data, std::size_t size, std::int64_t offset) const;
  // The member's lines from its start, under the rules of the DOS text files.
  TextIn Text() const;
  std::int64_t size() const;
  const std::string& name() const { return name_; }
  // Of a member held in memory, the bytes from `offset` on as far as there are `count` of them
  // (fewer only at the end); nothing for a member in a file.
  std::optional<std::string_view> HeldAt(std::size_t offset, std::size_t count) const;

 private:
  friend class ArchiveIn;
  // The bytes of a held member and how far they are filled.
  struct Held {
    explicit Held(std::size_t room);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Waits until `end` bytes are filled or the member is complete; answers those filled.
    std::size_t WaitFor(std::size_t end) const;
    void Filled(std::size_t count);
    void Complete();
    void Fail();

    char* bytes;
    std::size_t capacity;
    std::size_t mapped = 0;  // the bytes of its own mapping, 0 where it is on the heap
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::size_t filled = 0;
    bool complete = false;
    bool failed = false;
  };
  MemberFile(std::shared_ptr<Held> held, std::string name);

  std::shared_ptr<Held> held_;
  std::shared_ptr<UniqueFd> fd_;
  std::string name_;  // the archive's, which its errors name
  std::int64_t size_ = 0;
};

class ArchiveIn {
 public:
  // Whether the reads of the input take its digest for Finish. A read that only checks the
  // archive skips it: the digest costs about half as much as the archive's own checks.
  enum class Digest { kTaken, kSkipped };

  // Reads the archive through the one open input; temporary files of Extract go into
  // `directory`. An input that is no archive is an ArchiveError; a read of it that fails, its
  // ReadError, here and in every call below.
  ArchiveIn(InputFile input, std::string directory, Digest digest = Digest::kTaken);
  ~ArchiveIn();
  ArchiveIn(const ArchiveIn&) = delete;
  ArchiveIn& operator=(const ArchiveIn&) = delete;

  // Moves to the next member that is a file and answers its name (as stored, a leading "./"
  // removed), or nothing after the last one. What was not read of the member before is read
  // through first, so that every unpacked byte counts towards the limit. A member whose size, as
  // the archive gives it, would pass the limit is refused here, before a byte of it is unpacked.
  std::optional<std::string> NextMember();
  // The size the archive gives for the current member, where it gives one.
  std::optional<std::int64_t> member_size() const { return member_size_; }
  // Up to `size` bytes more of the current member; 0 at its end. A member longer than the size
  // the archive gives for it is an ArchiveError, and so is one that unpacks to more than the
  // limit, or that takes all the members together past it (kTooLarge).
  std::size_t Read(char* data, std::size_t size);
  // The rest of the current member as text lines, under the rules of the DOS text files. The
  // archive must outlive the lines. A damaged member ends its lines early: CheckRead tells.
  TextIn Text();
  // The rest of the current member, copied out. Where `on_start` is given and the member is held
  // in memory, it gets the member before its bytes are filled in, for a thread that reads them as
  // they come; should the copying fail, that thread's reads fail too.
  MemberFile Extract(const std::function<void(const MemberFile&)>& on_start = nullptr);
  // An ArchiveError (or the ReadError of the input) when a read of the member's lines failed.
  void CheckRead() const;
  // Reads what the archive library left unread of the input and answers the size and digest of
  // all its bytes, taken from the reads that served the archive: the input is read about once.
  // Only where the digest is taken.
  Fingerprint Finish();
  const InputFile& input() const { return input_; }

 private:
  [[noreturn]] void Fail() const;
  [[noreturn]] void TooLarge() const;
  // A filter inside a filter is refused once the archive is open.
  void CheckFilters() const;
  static ssize_t ReadInput(archive*, void* cookie, const void** buffer);
  static std::int64_t SeekInput(archive*, void* cookie, std::int64_t offset, int whence);
  static ssize_t ReadText(void* cookie, char* data, std::size_t size);
  // Takes bytes read at `offset` into the digest where they continue it.
  void TakeDigest(std::int64_t offset, std::string_view bytes);

  InputFile input_;
  std::string directory_;
  archive* archive_ = nullptr;
  std::string block_;           // the archive library's view of the input
  std::int64_t position_ = 0;   // where the next read of the input starts
  bool digest_taken_;           // the reads take the digest
  Digester digest_;             // of the input's bytes from the start, as far as read in order
  std::exception_ptr failure_;  // a read of the input that failed
  std::string text_error_;      // why the member's lines ended early
  std::exception_ptr text_failure_;
  std::optional<std::int64_t> member_size_;
  std::int64_t member_read_ = 0;  // bytes of the current member read so far
  bool in_member_ = false;        // a member is current and not read to its end
  std::int64_t unpacked_ = 0;     // bytes of all members read so far
  std::int64_t limit_ = 0;        // UnpackLimit of the input
};

// A member of an archive to be written.
struct ArchiveMember {
  std::string name;
  std::string_view bytes;
};

// A ZIP archive of the members, written into a temporary file without a name in `directory`
// (no other program sees it, and it goes with the process however that ends) and opened for
// reading. A failure is a RuntimeError for `display_name`.
InputFile WriteZip(const std::string& directory, const std::string& display_name,
                   std::span<const ArchiveMember> members);

}  // namespace twk
