// SPDX-License-Identifier: MIT
#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/runtime_error.h"

namespace twk {

namespace {

// Unpacks an archive member by member through libarchive, under a limit on the bytes unpacked, and
// writes new zip archives. An ArchiveIn opens its input in the constructor; NextMember then
// selects a member for Read, Text or Extract to unpack, and Finish completes the digest of the
// input. The library pulls its input through ReadInput and SeekInput, and a failure inside
// ArchiveIn's callbacks is stored and raised later. Extract gives a MemberFile backed by memory or
// by a file; one in memory can be read by another thread while it is being filled.
constexpr std::size_t kBlockSize = 64 * 1024;

using SupportFunction = int (*)(archive*);

// The formats and filters a packet may come in. A filter the archive library was built without
// would hand the data to an outside program (lrzip, lzop, even gzip): such a filter answers
// ARCHIVE_WARN when it is enabled, and is never enabled for a packet.
constexpr SupportFunction kFormats[] = {
    archive_read_support_format_zip, archive_read_support_format_lha,
    archive_read_support_format_tar, archive_read_support_format_7zip,
    archive_read_support_format_rar, archive_read_support_format_rar5,
    archive_read_support_format_cab,
};
constexpr SupportFunction kFilters[] = {
    archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
    archive_read_support_filter_xz,   archive_read_support_filter_lzma,
    archive_read_support_filter_zstd,
};

// The filters done inside the library, found once on an archive object of their own.
const std::vector<SupportFunction>& BuiltInFilters() {
  // The static is initialized once, even when several threads arrive together, and is only read
  // afterwards.
  static const std::vector<SupportFunction> filters = [] {
    std::vector<SupportFunction> found;
    archive* probe = archive_read_new();
    for (SupportFunction filter : kFilters) {
      if (probe != nullptr && filter(probe) == ARCHIVE_OK) {
        found.push_back(filter);
      }
    }
    archive_read_free(probe);
    return found;
  }();
  return filters;
}

// The first bytes of what the archive library would hand to an outside program, or to a filter
// that is not enabled for packets.
constexpr std::string_view kForeignStarts[] = {
    "LRZI",                                      // lrzip
    std::string_view("\x89LZO\0\r\n\x1a\n", 9),  // lzop
    "GRZipII",                                   // grzip
    "\x04\x22\x4d\x18",                          // lz4
    "LZIP",                                      // lzip
    "begin ",                                    // uuencoded
    "\x1f\x8b",                                  // gzip
    "\x1f\x9d",                                  // compress
    "BZh",                                       // bzip2
    std::string_view("\xfd"
                     "7zXZ\0",
                     6),  // xz
    "\x28\xb5\x2f\xfd",   // zstd
};

// A start shorter than a signature does not match it, so when Fail passes no bytes the answer is
// false.
bool ForeignStart(std::string_view start) {
  return std::any_of(std::begin(kForeignStarts), std::end(kForeignStarts),
                     [&](std::string_view magic) { return start.starts_with(magic); });
}

}  // namespace

// 256 times the archive's size plus 64 MB: a 1 MB archive may unpack to 320 MB, an empty one to 64
// MB. The size is clamped before the multiplication, so nothing overflows, and the result stays
// within half the type's range, so the sum of two values up to the limit still fits.
std::int64_t UnpackLimit(std::int64_t archive_size) {
  constexpr std::int64_t kBase = std::int64_t{64} << 20;
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() / 2;
  return std::min(std::max<std::int64_t>(archive_size, 0), (kMost - kBase) / 256) * 256 + kBase;
}

MemberFile::Held::Held(std::size_t room) : bytes(nullptr), capacity(room) {
  // A large member's room gets its pages in one call, not one fault at a time as the unpacking
  // reaches them. (Not huge pages: where the system makes room for them on the spot, that costs
  // milliseconds for each.)
  constexpr std::size_t kMappedFrom = 1 << 20;
  if (room >= kMappedFrom) {
    void* mapping = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mapping is no error: the room then comes from new[] below. mapped is set only on
    // success, because the destructor chooses between munmap and delete[] by it.
    if (mapping != MAP_FAILED) {
#ifdef MADV_POPULATE_WRITE
      madvise(mapping, room, MADV_POPULATE_WRITE);  // where it fails, the pages come as touched
#endif
      bytes = static_cast<char*>(mapping);
      mapped = room;
      return;
    }
  }
  bytes = new char[room > 0 ? room : 1];
}

MemberFile::Held::~Held() {
  if (mapped > 0) {
    munmap(bytes, mapped);
  } else {
    delete[] bytes;
  }
}

// Returns how many bytes are there, which may be more than asked for, or fewer once the member is
// complete. After a failure, bytes that did arrive stay readable: with 60 filled, an end of 50
// returns 60 and an end of 80 throws.
std::size_t MemberFile::Held::WaitFor(std::size_t end) const {
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return filled >= end || complete || failed; });
  if (failed && filled < end) {
    throw ReadError(ErrorCause::kDeviceIo, "");  // the copy failed; its own error says why
  }
  return filled;
}

// Call it after the bytes are in place. The lock makes them visible to a reader that sees the new
// count, which may then read below it without the lock. Readers can wait for different ends, so
// all are woken.
void MemberFile::Held::Filled(std::size_t count) {
  std::lock_guard lock(mutex);
  filled += count;
  changed.notify_all();
}

void MemberFile::Held::Complete() {
  std::lock_guard lock(mutex);
  complete = true;
  changed.notify_all();
}

// Without this a reader waiting for bytes that will not come would never wake.
void MemberFile::Held::Fail() {
  std::lock_guard lock(mutex);
  failed = true;
  changed.notify_all();
}

MemberFile::MemberFile(std::shared_ptr<Held> held, std::string name)
    : held_(std::move(held)), name_(std::move(name)) {}

// The descriptor is shared, so copies of a MemberFile read the same file and the last one releases
// it.
MemberFile::MemberFile(UniqueFd fd, std::string name, std::int64_t size)
    : fd_(std::make_shared<UniqueFd>(std::move(fd))), name_(std::move(name)), size_(size) {}

// filled does not go past capacity, so waiting for capacity + 1 ends only on completion or
// failure. For a held member this blocks until the unpacking is over, and throws if that failed.
std::int64_t MemberFile::size() const {
  if (held_) {
    return static_cast<std::int64_t>(held_->WaitFor(held_->capacity + 1));
  }
  return size_;
}

// No value means the member is in a file; an empty view means the offset is at or past the end. Of
// a 100-byte member, offset 90 and count 20 wait for completion and give 10 bytes. The view points
// into the held room, so it is valid only while a MemberFile sharing that room exists.
std::optional<std::string_view> MemberFile::HeldAt(std::size_t offset, std::size_t count) const {
  if (!held_) {
    return std::nullopt;
  }
  std::size_t filled = held_->WaitFor(offset + count);
  if (offset >= filled) {
    return std::string_view();
  }
  return std::string_view(held_->bytes + offset, std::min(count, filled - offset));
}

std::size_t MemberFile::ReadAt(char* data, std::size_t size, std::int64_t offset) const {
  if (auto held = HeldAt(static_cast<std::size_t>(offset), size)) {
    std::copy(held->begin(), held->end(), data);
    return held->size();
  }
  ssize_t got = ReadFully(fd_->get(), data, size, static_cast<off_t>(offset));
  if (got < 0) {
    throw ReadError(CauseOfErrno(errno), name_);
  }
  return static_cast<std::size_t>(got);
}

TextIn MemberFile::Text() const {
  // Lines read through ReadAt: a held member still being filled gives them as the bytes come.
  struct Cursor {
    MemberFile member;
    std::int64_t at = 0;
  };
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* data, std::size_t size) -> ssize_t {
    auto* cursor = static_cast<Cursor*>(cookie);
    try {
      std::size_t got = cursor->member.ReadAt(data, size, cursor->at);
      cursor->at += static_cast<std::int64_t>(got);
      return static_cast<ssize_t>(got);
    } catch (...) {
      errno = EIO;  // never through the C library's frames; the lines end with a read error
      return -1;
    }
  };
  io.close = [](void* cookie) {
    delete static_cast<Cursor*>(cookie);
    return 0;
  };
  // The cursor holds its own copy of the member, so the stream outlives this object and has a
  // position of its own. The close callback frees it; if no stream is made, that callback does not
  // run and it is deleted here.
  auto* cursor = new Cursor{*this};
  std::FILE* file = fopencookie(cursor, "rb", io);
  if (file == nullptr) {
    delete cursor;
    throw RuntimeError(CauseOfErrno(errno), name_);
  }
  return TextIn(file, name_);
}

ArchiveIn::ArchiveIn(InputFile input, std::string directory, Digest digest)
    : input_(std::move(input)),
      directory_(std::move(directory)),
      block_(kBlockSize, '\0'),
      digest_taken_(digest == Digest::kTaken) {
  archive_ = archive_read_new();
  if (archive_ == nullptr) {
    throw ArchiveError("out of memory", input_.name());
  }
  for (SupportFunction format : kFormats) {
    format(archive_);
  }
  for (SupportFunction filter : BuiltInFilters()) {
    filter(archive_);
  }
  archive_read_set_read_callback(archive_, &ArchiveIn::ReadInput);
  // Formats with their directory at the end, such as 7-Zip, need to move about in the input.
  archive_read_set_seek_callback(archive_, &ArchiveIn::SeekInput);
  // The library keeps this pointer for its callbacks, so the object has to stay at its address
  // while the archive is open.
  archive_read_set_callback_data(archive_, this);
  limit_ = UnpackLimit(input_.size());
  try {
    if (archive_read_open1(archive_) != ARCHIVE_OK) {
      Fail();
    }
    CheckFilters();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the handle is freed
    // here.
    archive_read_free(archive_);
    throw;
  }
}

// One filter is accepted: a gzipped tar counts 2. A tar packed with gzip and then bzip2 counts 3
// and is refused as "gzip inside bzip2", as filter 0 is the one nearest the format.
void ArchiveIn::CheckFilters() const {
  // The count holds the input itself, "none", below the filters.
  if (archive_filter_count(archive_) > 2) {
    const char* inner = archive_filter_name(archive_, 0);
    const char* outer = archive_filter_name(archive_, 1);
    throw ArchiveError(std::string(inner != nullptr ? inner : "a filter") + " inside " +
                           (outer != nullptr ? outer : "a filter"),
                       input_.name(), ArchiveError::Kind::kFilterInFilter);
  }
}

// The shift rounds down: for an archive of 3000 bytes the limit is 768000 bytes above 64 MB, and
// the message says 64 MB.
void ArchiveIn::TooLarge() const {
  throw ArchiveError("unpacks to more than " + std::to_string(limit_ >> 20) + " MB", input_.name(),
                     ArchiveError::Kind::kTooLarge, limit_);
}

ArchiveIn::~ArchiveIn() {
  archive_read_free(archive_);
}

// The digest needs the input in order, but the library seeks. A block counts only if it holds the
// next undigested byte, and only from there: with 65536 bytes done, a block read at 60000 adds
// from its byte 5536 on. Blocks beyond a gap are left to Finish.
void ArchiveIn::TakeDigest(std::int64_t offset, std::string_view bytes) {
  if (!digest_taken_) {
    return;
  }
  std::int64_t done = digest_.size();
  if (offset <= done && done < offset + static_cast<std::int64_t>(bytes.size())) {
    digest_.Add(bytes.substr(static_cast<std::size_t>(done - offset)));
  }
}

ssize_t ArchiveIn::ReadInput(archive*, void* cookie, const void** buffer) {
  auto* self = static_cast<ArchiveIn*>(cookie);
  try {
    std::size_t got =
        self->input_.ReadAt(self->block_.data(), self->block_.size(), self->position_);
    self->TakeDigest(self->position_, std::string_view(self->block_).substr(0, got));
    // Advanced only after TakeDigest, which needs the offset at which the block began. At the end
    // of the input got is 0, which tells the library that no more comes.
    self->position_ += static_cast<std::int64_t>(got);
    *buffer = self->block_.data();
    return static_cast<ssize_t>(got);
  } catch (...) {
    // Never through the library's frames: the failure is raised again once it has returned.
    self->failure_ = std::current_exception();
    return ARCHIVE_FATAL;
  }
}

// Only the position changes; the next ReadInput reads there. From the end of a 1000-byte input, an
// offset of -100 gives 900. A target before the start is refused and leaves the position as it
// was.
std::int64_t ArchiveIn::SeekInput(archive*, void* cookie, std::int64_t offset, int whence) {
  auto* self = static_cast<ArchiveIn*>(cookie);
  std::int64_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? self->position_
                                           : self->input_.size();
  if (base + offset < 0) {
    return ARCHIVE_FATAL;
  }
  self->position_ = base + offset;
  return self->position_;
}

// A failure stored by ReadInput goes first, since the library's own message would hide its cause.
// The start of the input is looked at only when no format was recognized; with a known format the
// archive counts as damaged.
void ArchiveIn::Fail() const {
  if (failure_) {
    std::rethrow_exception(failure_);
  }
  const char* why = archive_error_string(archive_);
  char start[16] = {};
  std::size_t got = archive_format(archive_) == 0 ? input_.ReadAt(start, sizeof start, 0) : 0;
  throw ArchiveError(why != nullptr && *why != '\0' ? why : "not an archive", input_.name(),
                     ForeignStart(std::string_view(start, got)) ? ArchiveError::Kind::kUnknownFormat
                                                                : ArchiveError::Kind::kDamaged);
}

std::optional<std::string> ArchiveIn::NextMember() {
  if (in_member_) {
    // Passed over by the library, its bytes would be unpacked all the same, uncounted.
    std::string rest(kBlockSize, '\0');
    while (Read(rest.data(), rest.size()) > 0) {
    }
  }
  for (;;) {
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(archive_, &entry);
    if (status == ARCHIVE_EOF) {
      return std::nullopt;
    }
    // A status of ARCHIVE_WARN still comes with a usable entry; only the worse ones, which are
    // lower numbers, end the reading.
    if (status < ARCHIVE_WARN) {
      Fail();
    }
    if (archive_entry_filetype(entry) != AE_IFREG) {
      continue;
    }
    // Without a stated size, Read can check only the limits, and Extract does not use the room it
    // would allocate in advance.
    member_size_ = archive_entry_size_is_set(entry) != 0
                       ? std::optional<std::int64_t>(archive_entry_size(entry))
                       : std::nullopt;
    member_read_ = 0;
    // A member stated to be too large is refused before any of it is unpacked. The first test also
    // bounds the sum in the second, which therefore cannot overflow.
    if (member_size_ && (*member_size_ > limit_ || unpacked_ + *member_size_ > limit_)) {
      TooLarge();
    }
    in_member_ = true;
    const char* stored = archive_entry_pathname(entry);
    std::string_view member = stored != nullptr ? stored : "";
    // "././a.txt" becomes "a.txt"; a name such as "../a.txt" comes back as stored.
    while (member.substr(0, 2) == "./") {
      member.remove_prefix(2);
    }
    return std::string(member);
  }
}

// Returns 0 at the member's end, which also clears in_member_, so NextMember has nothing left to
// drain. The counts are checked after the bytes are in the buffer, so a limit can be passed by at
// most one buffer before this throws.
std::size_t ArchiveIn::Read(char* data, std::size_t size) {
  la_ssize_t got = archive_read_data(archive_, data, size);
  if (got < 0) {
    in_member_ = false;
    Fail();
  }
  in_member_ = got > 0;
  member_read_ += got;
  unpacked_ += got;
  if (member_size_ && member_read_ > *member_size_) {
    throw ArchiveError("a member is longer than the archive says", input_.name());
  }
  if (member_read_ > limit_ || unpacked_ > limit_) {
    in_member_ = false;
    TooLarge();
  }
  return static_cast<std::size_t>(got);
}

// A C callback must not let exceptions out. A refusal or foreign exception is kept whole, other
// archive errors as their message, and returning 0 makes the stream end as if the member did.
ssize_t ArchiveIn::ReadText(void* cookie, char* data, std::size_t size) {
  auto* self = static_cast<ArchiveIn*>(cookie);
  try {
    return static_cast<ssize_t>(self->Read(data, size));
  } catch (const ArchiveError& e) {
    // The lines end here; the reader asks CheckRead whether that was the member's end.
    if (e.refused()) {
      self->text_failure_ = std::current_exception();
    } else {
      self->text_error_ = e.what();
    }
  } catch (...) {
    self->text_failure_ = std::current_exception();
  }
  return 0;
}

// Clears what an earlier member left behind, so CheckRead speaks of this one. The stream reads the
// current member through this object and does not own it: use it up before NextMember, and while
// the ArchiveIn exists.
TextIn ArchiveIn::Text() {
  text_error_.clear();
  text_failure_ = nullptr;
  cookie_io_functions_t io{};
  io.read = &ArchiveIn::ReadText;
  std::FILE* file = fopencookie(this, "rb", io);
  if (file == nullptr) {
    throw RuntimeError(CauseOfErrno(errno), input_.name());
  }
  return TextIn(file, input_.name());
}

// A member of known, moderate size goes straight into its room; others are collected in memory and
// move to a file once they pass kHeldBytes. on_start is called only in the first case.
MemberFile ArchiveIn::Extract(const std::function<void(const MemberFile&)>& on_start) {
  std::string block(kBlockSize, '\0');
  if (member_size_ && *member_size_ >= 0 &&
      *member_size_ <= static_cast<std::int64_t>(MemberFile::kHeldBytes)) {
    // Its size is known: read straight into its room, where a reader may follow the filling.
    auto held = std::make_shared<MemberFile::Held>(static_cast<std::size_t>(*member_size_));
    MemberFile member(held, input_.name());
    // The filling starts after on_start returns, on this same thread. The callback has to leave
    // the reading to another thread: calling size() inside it would wait forever.
    if (on_start) {
      on_start(member);
    }
    try {
      // Unpacked straight into the room; once it is full, a last read finds the member's end
      // (Read fails for a member longer than its size).
      for (std::size_t at = 0;;) {
        // A read of 0 bytes would look like the member's end, so a full room switches to the spare
        // block.
        std::size_t room = std::min(held->capacity - at, block.size());
        std::size_t got =
            room > 0 ? Read(held->bytes + at, room) : Read(block.data(), block.size());
        if (got == 0) {
          break;
        }
        at += got;
        held->Filled(got);
      }
      // A member shorter than stated completes with filled below capacity, and size() then gives
      // what really came.
      held->Complete();
    } catch (...) {
      // Releases readers that on_start may have set going before the error goes on to the caller.
      held->Fail();
      throw;
    }
    return member;
  }
  std::string bytes;
  std::size_t got = 0;
  while ((got = Read(block.data(), block.size())) > 0) {
    if (bytes.size() + got > MemberFile::kHeldBytes) {
      break;  // too large to hold: into a file
    }
    bytes.append(block, 0, got);
  }
  // got tells the two ways out of the loop apart: 0 is the member's end, anything else is a block
  // read but not yet appended, which the file branch appends first.
  if (got == 0) {
    auto held = std::make_shared<MemberFile::Held>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), held->bytes);
    // Set without the lock, since no other thread can have this room yet.
    held->filled = bytes.size();
    held->complete = true;
    return MemberFile(held, input_.name());
  }
  bytes.append(block, 0, got);
  UniqueFd fd = CreateUnnamedFile(directory_, input_.name());
  auto size = static_cast<std::int64_t>(bytes.size());
  if (!WriteFully(fd.get(), bytes.data(), bytes.size(), 0)) {
    throw RuntimeError(CauseOfErrno(errno), input_.name());
  }
  // Assigning a new string gives the memory back before the rest is unpacked; clear() would keep
  // it.
  bytes = std::string();
  while ((got = Read(block.data(), block.size())) > 0) {
    if (!WriteFully(fd.get(), block.data(), got, static_cast<off_t>(size))) {
      throw RuntimeError(CauseOfErrno(errno), input_.name());
    }
    size += static_cast<std::int64_t>(got);
  }
  return MemberFile(std::move(fd), input_.name(), size);
}

// Call it when the lines of Text have ended, because a failed read looks like the member's end
// until then. The failure stays stored until the next Text.
void ArchiveIn::CheckRead() const {
  if (text_failure_) {
    std::rethrow_exception(text_failure_);
  }
  if (!text_error_.empty()) {
    throw ArchiveError(text_error_, input_.name());
  }
}

// Goes on from the first undigested byte, or from the start if no digest was taken on the way. An
// input of exactly two blocks needs a third read that returns 0. It overwrites the block the
// library may still point into, so it belongs after the last member.
Fingerprint ArchiveIn::Finish() {
  // Mostly the little the library did not read (a zip's central directory): the read block does.
  for (;;) {
    std::size_t got = input_.ReadAt(block_.data(), block_.size(), digest_.size());
    digest_.Add(std::string_view(block_).substr(0, got));
    if (got < block_.size()) {
      return digest_.Result();
    }
  }
}

// fd is declared before out and so destroyed after it: when an error is thrown, the library lets
// go of the descriptor before it is closed.
InputFile WriteZip(const std::string& directory, const std::string& display_name,
                   std::span<const ArchiveMember> members) {
  UniqueFd fd = CreateUnnamedFile(directory, display_name);
  std::unique_ptr<archive, int (*)(archive*)> out(archive_write_new(), archive_write_free);
  std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                 archive_entry_free);
  auto fail = [&](archive* why) {
    int error_number = why != nullptr ? archive_errno(why) : ENOMEM;
    // The library also uses error numbers that are not errno values; those at or below 0 become a
    // device error.
    throw RuntimeError(error_number > 0 ? CauseOfErrno(error_number) : ErrorCause::kDeviceIo,
                       display_name);
  };
  if (out == nullptr || entry == nullptr || archive_write_set_format_zip(out.get()) != ARCHIVE_OK ||
      archive_write_open_fd(out.get(), fd.get()) != ARCHIVE_OK) {
    fail(out.get());
  }
  for (const ArchiveMember& member : members) {
    // One entry serves all members, so it is emptied first and nothing carries over from the one
    // before.
    archive_entry_clear(entry.get());
    archive_entry_set_pathname(entry.get(), member.name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(member.bytes.size()));
    // The time is that of writing, so the same members written at another time can give different
    // bytes.
    archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
    // The size goes into the header before the data, and a short count from archive_write_data is
    // a failure too.
    if (archive_write_header(out.get(), entry.get()) != ARCHIVE_OK ||
        archive_write_data(out.get(), member.bytes.data(), member.bytes.size()) !=
            static_cast<la_ssize_t>(member.bytes.size())) {
      fail(out.get());
    }
  }
  // Closing writes the zip's central directory, so a full disk may show only here. It also has to
  // come before fd moves into the result, as the library writes through that descriptor until
  // then.
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    fail(out.get());
  }
  return InputFile(std::move(fd), display_name);
}

}  // namespace twk
