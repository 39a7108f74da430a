// SPDX-License-Identifier: MIT
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/runtime_error.h"
#include "platform/val.h"

namespace twk {

namespace {

constexpr int kEndOfFileByte = 26;
constexpr std::size_t kMaxValueLength = 255;
constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string UpperName(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

bool IsBlankOrTab(char c) {
  return c == ' ' || c == '\t';
}

// Lets the screen catch up during long reads and writes that touch no other file.
void CallPoll(const std::function<void()>* poll) {
  if (poll != nullptr && *poll) {
    (*poll)();
  }
}

// The 11-character form of an 8.3 name or pattern: base padded to 8, extension to 3; '*' fills
// the rest of its part with '?'.
std::string FcbForm(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  auto part = [](std::string_view text, std::size_t width) {
    std::string out;
    for (char c : text) {
      if (out.size() == width) {
        break;
      }
      if (c == '*') {
        out.resize(width, '?');
        break;
      }
      out += Upper(c);
    }
    out.resize(width, ' ');
    return out;
  };
  return part(base, 8) + part(ext, 3);
}

void SkipBlanks(const std::string& line, std::size_t& pos) {
  while (pos < line.size() && IsBlankOrTab(line[pos])) {
    ++pos;
  }
}

// The first line end (CR or LF) or byte 26 in [from, to); `to` when there is none.
const char* FindLineEnd(const char* from, const char* to) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(kEndOfFileByte);
  while (to - from >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                _mm_cmpeq_epi8(bytes, eof));
    if (int mask = _mm_movemask_epi8(hits); mask != 0) {
      return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
    from += 16;
  }
#endif
  for (; from < to; ++from) {
    if (*from == '\r' || *from == '\n' || *from == kEndOfFileByte) {
      return from;
    }
  }
  return to;
}

// The read block for a file: the whole file and a byte more when it is small, so that opening a
// small file costs little, else TextIn::kBlockSize. Never below what a line's record keeps.
std::size_t BlockFor(std::FILE* file) {
  constexpr std::size_t kSmallest = 4096;
  struct stat st {};
  int fd = fileno(file);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return TextIn::kBlockSize;
  }
  auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  return std::clamp(size + 1, kSmallest, TextIn::kBlockSize);
}

// Asks the system to start writing the range to the disk now, without waiting for it.
void StartWriting(int fd, off_t offset, off_t length) {
#if defined(__linux__)
  sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)offset;
  (void)length;
#endif
}

}  // namespace

bool IsDosName(std::string_view name) {
  static constexpr std::string_view kAllowed = "!#$%&'()-@^_`{}~";
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 ||
      (dot != std::string_view::npos && ext.empty())) {
    return false;
  }
  auto valid = [&](char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 128 || kAllowed.find(c) != std::string_view::npos;
  };
  return std::all_of(base.begin(), base.end(), valid) && std::all_of(ext.begin(), ext.end(), valid);
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  std::string p = FcbForm(pattern);
  std::string n = FcbForm(name);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TextIn

TextIn::TextIn(std::FILE* file, std::string name, const std::function<void()>* poll,
               const ReadHook* read_hook)
    : file_(file),
      name_(std::move(name)),
      capacity_(BlockFor(file)),
      block_(new char[capacity_]),
      poll_(poll),
      read_hook_(read_hook) {}

TextIn::~TextIn() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

TextIn::TextIn(TextIn&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      name_(std::move(other.name_)),
      capacity_(other.capacity_),
      block_(std::move(other.block_)),
      begin_(other.begin_),
      end_(other.end_),
      block_offset_(other.block_offset_),
      drained_(other.drained_),
      ended_(other.ended_),
      after_cr_(other.after_cr_),
      mid_line_(other.mid_line_),
      line_(std::move(other.line_)),
      pos_(other.pos_),
      in_line_(other.in_line_),
      poll_(other.poll_),
      read_hook_(other.read_hook_) {}

void TextIn::ReadFailed() const {
  throw ReadError(CauseOfErrno(errno), name_);
}

void TextIn::BeforeRead(std::int64_t offset) const {
  if (read_hook_ != nullptr && *read_hook_) {
    if (int error_number = (*read_hook_)(name_, offset); error_number != 0) {
      errno = error_number;
      ReadFailed();
    }
  }
}

bool TextIn::Fill() {
  if (drained_) {
    return false;
  }
  CallPoll(poll_);
  if (begin_ > 0) {
    std::memmove(block_.get(), block_.get() + begin_, end_ - begin_);
    block_offset_ += static_cast<std::int64_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // The blocks go straight into block_: from the descriptor where there is one (the stream is
  // never read then), else through the stream (a file in memory).
  std::size_t got = 0;
  BeforeRead(block_offset_ + static_cast<std::int64_t>(end_));
  if (int fd = fileno(file_); fd >= 0) {
    ssize_t n;
    while ((n = read(fd, block_.get() + end_, capacity_ - end_)) < 0 && errno == EINTR) {
    }
    if (n < 0) {
      ReadFailed();
    }
    got = static_cast<std::size_t>(n);
  } else {
    got = std::fread(block_.get() + end_, 1, capacity_ - end_, file_);
    if (got == 0 && std::ferror(file_)) {
      ReadFailed();
    }
  }
  if (got == 0) {
    drained_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool TextIn::NextPiece(Piece& piece) {
  if (ended_) {
    return false;
  }
  if (after_cr_) {
    if (begin_ == end_) {
      Fill();
    }
    if (begin_ < end_ && block_[begin_] == '\n') {
      ++begin_;
    }
    after_cr_ = false;
  }
  std::size_t scanned = begin_;  // no line end in block_[begin_, scanned)
  for (;;) {
    const char* from = block_.get() + scanned;
    const char* at = FindLineEnd(from, block_.get() + end_);
    std::size_t stop = static_cast<std::size_t>(at - block_.get());
    if (stop < end_) {
      char c = block_[stop];
      if (c == kEndOfFileByte) {
        ended_ = true;
        if (stop == begin_ && !mid_line_) {
          return false;  // no line before the end
        }
      }
      piece = {std::string_view(block_.get() + begin_, stop - begin_),
               block_offset_ + static_cast<std::int64_t>(begin_), !mid_line_, true};
      begin_ = stop + 1;
      after_cr_ = c == '\r';
      mid_line_ = false;
      return true;
    }
    if (end_ - begin_ == capacity_) {
      // A line longer than the block: this piece of it now, the rest later.
      piece = {std::string_view(block_.get() + begin_, end_ - begin_),
               block_offset_ + static_cast<std::int64_t>(begin_), !mid_line_, false};
      begin_ = end_;
      mid_line_ = true;
      return true;
    }
    std::size_t held = end_ - begin_;
    if (!Fill()) {
      ended_ = true;
      if (held == 0 && !mid_line_) {
        return false;
      }
      piece = {std::string_view(block_.get() + begin_, held),
               block_offset_ + static_cast<std::int64_t>(begin_), !mid_line_, true};
      begin_ = end_;
      mid_line_ = false;
      return true;
    }
    scanned = begin_ + held;
  }
}

bool TextIn::AtEnd() {
  if (in_line_ || mid_line_) {
    return false;
  }
  if (ended_) {
    return true;
  }
  if (after_cr_) {
    if (begin_ == end_) {
      Fill();
    }
    if (begin_ < end_ && block_[begin_] == '\n') {
      ++begin_;
    }
    after_cr_ = false;
  }
  if (begin_ == end_ && !Fill()) {
    return true;
  }
  return block_[begin_] == kEndOfFileByte;
}

std::optional<std::string> TextIn::NextLine() {
  CallPoll(poll_);
  if (in_line_) {
    in_line_ = false;
    return line_.substr(std::min(pos_, line_.size()));
  }
  Piece piece;
  if (!NextPiece(piece)) {
    return std::nullopt;
  }
  std::string line(piece.text);
  while (!piece.last && NextPiece(piece)) {
    line += piece.text;
  }
  return line;
}

std::string_view TextIn::LineStartAt(std::int64_t offset, std::span<char> out) const {
  std::size_t got = 0;
  BeforeRead(offset);
  int fd = fileno(file_);
  if (fd >= 0) {
    while (got < out.size()) {
      ssize_t n = pread(fd, out.data() + got, out.size() - got,
                        static_cast<off_t>(offset) + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        ReadFailed();
      }
      if (n == 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
  } else {
    // A stream without a descriptor (a file in memory): read there and come back.
    off_t back = ftello(file_);
    if (back < 0 || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
      ReadFailed();
    }
    got = std::fread(out.data(), 1, out.size(), file_);
    if (std::ferror(file_) || fseeko(file_, back, SEEK_SET) != 0) {
      ReadFailed();
    }
  }
  const char* end = FindLineEnd(out.data(), out.data() + got);
  return {out.data(), static_cast<std::size_t>(end - out.data())};
}

std::string TextIn::ReadLine() {
  auto line = NextLine();
  if (!line) {
    PastEnd();
  }
  return std::move(*line);
}

void TextIn::PastEnd() const {
  throw RuntimeError(ErrorCause::kInputPastEnd, name_);
}

void TextIn::LoadLine() {
  if (!in_line_) {
    auto line = NextLine();
    if (!line) {
      PastEnd();
    }
    line_ = std::move(*line);
    pos_ = 0;
    in_line_ = true;
  }
}

std::string TextIn::ReadValue() {
  LoadLine();
  SkipBlanks(line_, pos_);
  std::string value;
  if (pos_ < line_.size() && line_[pos_] == '"') {
    std::size_t close = line_.find('"', pos_ + 1);
    std::size_t end = close == std::string::npos ? line_.size() : close;
    value = line_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = close == std::string::npos ? line_.size() : close + 1;
    SkipBlanks(line_, pos_);
    if (pos_ < line_.size() && line_[pos_] == ',') {
      ++pos_;
    } else if (pos_ >= line_.size()) {
      in_line_ = false;
    }
    // Any other character begins the next value on this line.
  } else {
    std::size_t comma = line_.find(',', pos_);
    std::size_t end = comma == std::string::npos ? line_.size() : comma;
    value = line_.substr(pos_, end - pos_);
    while (!value.empty() && IsBlankOrTab(value.back())) {
      value.pop_back();
    }
    if (comma == std::string::npos) {
      in_line_ = false;
    } else {
      pos_ = comma + 1;
    }
  }
  if (value.size() > kMaxValueLength) {
    value.resize(kMaxValueLength);
  }
  return value;
}

double TextIn::ReadNumber() {
  LoadLine();
  SkipBlanks(line_, pos_);
  std::size_t end = pos_;
  while (end < line_.size() && line_[end] != ' ' && line_[end] != ',') {
    ++end;
  }
  double value = Val(std::string_view(line_).substr(pos_, end - pos_));
  pos_ = end;
  SkipBlanks(line_, pos_);
  if (pos_ < line_.size() && line_[pos_] == ',') {
    ++pos_;
  } else if (pos_ >= line_.size()) {
    in_line_ = false;
  }
  return value;
}

// ---------------------------------------------------------------------------------------------
// SafeFile

namespace {

constexpr std::string_view kTempPrefix = ".twk-";
constexpr std::size_t kTempNameLength = 11;  // ".twk-" and six characters

bool IsTempName(std::string_view name) {
  return name.size() == kTempNameLength && name.substr(0, kTempPrefix.size()) == kTempPrefix;
}

// A fresh temporary name in the directory, not yet taken when it was chosen.
std::string TempPathIn(const std::string& directory) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t counter = 0;
  std::uint64_t seed = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^
                       static_cast<std::uint64_t>(std::time(nullptr)) ^ (++counter << 20);
  std::string path = directory + "/" + std::string(kTempPrefix);
  for (int i = 0; i < 6; ++i) {
    path += kLetters[seed % (sizeof kLetters - 1)];
    seed = seed / (sizeof kLetters - 1) + 0x2545F4914F6CDD1DULL * (seed + 1);
  }
  return path;
}

// The directory part of a path.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectory(const std::string& directory) {
  int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace

SafeFile::SafeFile(std::string directory, std::string final_name, std::string display_name,
                   int mode, const CommitHook* hook)
    : directory_(std::move(directory)),
      final_path_(directory_ + "/" + final_name),
      display_name_(std::move(display_name)),
      hook_(hook) {
  struct stat old {};
  bool exists = stat(final_path_.c_str(), &old) == 0;
  struct stat link {};
  if (lstat(final_path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // The link stays; its target is replaced, by a temporary file beside the target.
    char* target = realpath(final_path_.c_str(), nullptr);
    if (target == nullptr) {
      throw RuntimeError(ErrorCause::kPathNotFound, display_name_);
    }
    final_path_ = target;
    std::free(target);
    directory_ = DirectoryOf(final_path_);
  }
  // A rewritten file keeps the permissions it had, unless the caller fixes them.
  mode_t wanted;
  if (mode >= 0) {
    wanted = static_cast<mode_t>(mode);
  } else if (exists) {
    wanted = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    wanted = 0666 & ~mask;
  }
  int fd = -1;
#ifdef O_TMPFILE
  if (access("/proc/self/fd", X_OK) == 0) {
    fd = open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  }
#endif
  if (fd >= 0) {
    flock(fd, LOCK_EX);
    if (fchmod(fd, wanted) != 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
      int error_number = errno;
      close(fd);
      Fail(error_number);
    }
  } else {
    OpenNamed(wanted);
  }
}

// The named form, where the file system has no unnamed temporary files.
void SafeFile::OpenNamed(mode_t mode) {
  for (;;) {
    std::string pattern = directory_ + "/" + std::string(kTempPrefix) + "XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      throw RuntimeError(CauseOfErrno(errno), display_name_);
    }
    // Held from here on; a starting program that removed the file before the lock was taken
    // has left this process a file without a name: take another.
    flock(fd, LOCK_EX);
    struct stat by_fd {};
    struct stat by_name {};
    if (fstat(fd, &by_fd) != 0 || lstat(pattern.c_str(), &by_name) != 0 ||
        by_fd.st_ino != by_name.st_ino || by_fd.st_dev != by_name.st_dev) {
      close(fd);
      continue;
    }
    temp_path_ = pattern;
    if (fchmod(fd, mode) != 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
      int error_number = errno;
      close(fd);
      Fail(error_number);
    }
    return;
  }
}

// Gives the complete, synced unnamed temporary file a name beside its final place.
void SafeFile::NameUnnamed() {
  std::string proc = "/proc/self/fd/" + std::to_string(fileno(file_));
  for (;;) {
    std::string path = TempPathIn(directory_);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_path_ = path;
      return;
    }
    if (errno != EEXIST) {
      Fail(errno);
    }
  }
}

SafeFile::~SafeFile() {
  Discard();
}

SafeFile::SafeFile(SafeFile&& other) noexcept
    : directory_(std::move(other.directory_)),
      final_path_(std::move(other.final_path_)),
      temp_path_(std::move(other.temp_path_)),
      display_name_(std::move(other.display_name_)),
      file_(std::exchange(other.file_, nullptr)),
      hook_(other.hook_) {
  other.temp_path_.clear();
}

void SafeFile::Discard() {
  // The name goes while the lock is held, so no other process can take the file for stale.
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void SafeFile::Fail(int error_number) {
  Discard();
  throw RuntimeError(CauseOfErrno(error_number), display_name_);
}

void SafeFile::Step(CommitStep step) const {
  if (hook_ != nullptr && *hook_) {
    (*hook_)(step, display_name_);
  }
}

void SafeFile::Write(std::string_view bytes) {
  if (file_ == nullptr) {
    return;
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    Fail(errno);
  }
}

void SafeFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void SafeFile::StartWriteBack() {
  if (file_ == nullptr) {
    return;
  }
  if (std::fflush(file_) != 0) {
    Fail(errno);
  }
  StartWriting(fileno(file_), 0, 0);
}

void SafeFile::Commit() {
  if (file_ == nullptr) {
    return;
  }
  if (std::fflush(file_) != 0) {
    Fail(errno);
  }
  Step(CommitStep::kSync);
  if (fsync(fileno(file_)) != 0) {
    Fail(errno);
  }
  if (temp_path_.empty()) {
    NameUnnamed();
  }
  Step(CommitStep::kRename);
  if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    Fail(errno);
  }
  temp_path_.clear();
  // The lock goes only now that the temporary name is gone.
  std::FILE* file = std::exchange(file_, nullptr);
  std::fclose(file);
  // The rename itself reaches the disk with the directory.
  SyncDirectory(directory_);
}

// ---------------------------------------------------------------------------------------------
// RecordFile

RecordFile::RecordFile(int fd, std::size_t record_length, std::string name,
                       const std::function<void()>* poll, const CommitHook* hook,
                       const ReadHook* read_hook)
    : fd_(fd),
      record_length_(record_length),
      name_(std::move(name)),
      poll_(poll),
      hook_(hook),
      read_hook_(read_hook) {}

RecordFile::~RecordFile() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      record_length_(other.record_length_),
      name_(std::move(other.name_)),
      poll_(other.poll_),
      hook_(other.hook_),
      read_hook_(other.read_hook_) {}

void RecordFile::Fail(int error_number) const {
  throw RuntimeError(CauseOfErrno(error_number), name_);
}

std::size_t RecordFile::ReadAt(char* to, std::size_t count, std::int64_t offset) const {
  int error_number = read_hook_ != nullptr && *read_hook_ ? (*read_hook_)(name_, offset) : 0;
  ssize_t got = -1;
  while (error_number == 0 && (got = pread(fd_, to, count, static_cast<off_t>(offset))) < 0) {
    if (errno != EINTR) {
      error_number = errno;
    }
  }
  if (error_number != 0) {
    throw ReadError(CauseOfErrno(error_number), name_);
  }
  return static_cast<std::size_t>(got);
}

std::int64_t RecordFile::Count() const {
  return Size() / static_cast<std::int64_t>(record_length_);
}

std::int64_t RecordFile::Size() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    Fail(errno);
  }
  return static_cast<std::int64_t>(st.st_size);
}

void RecordFile::CutTo(std::int64_t bytes) {
  if (ftruncate(fd_, static_cast<off_t>(bytes)) != 0) {
    Fail(errno);
  }
}

std::optional<std::string> RecordFile::Get(std::int64_t n) const {
  CallPoll(poll_);
  if (n < 1) {
    return std::nullopt;
  }
  std::string record(record_length_, '\0');
  auto offset = static_cast<off_t>((n - 1) * static_cast<std::int64_t>(record_length_));
  std::size_t done = 0;
  while (done < record_length_) {
    std::size_t got = ReadAt(record.data() + done, record_length_ - done,
                             offset + static_cast<std::int64_t>(done));
    if (got == 0) {
      return std::nullopt;
    }
    done += got;
  }
  return record;
}

std::string RecordFile::GetRun(std::int64_t first, std::int64_t count) const {
  std::string records;
  GetRun(first, count, records);
  return records;
}

void RecordFile::GetRun(std::int64_t first, std::int64_t count, std::string& records) const {
  CallPoll(poll_);
  records.clear();
  if (first < 1 || count < 1) {
    return;
  }
  records.resize(static_cast<std::size_t>(count) * record_length_);
  auto offset = static_cast<off_t>((first - 1) * static_cast<std::int64_t>(record_length_));
  std::size_t done = 0;
  while (done < records.size()) {
    std::size_t got = ReadAt(records.data() + done, records.size() - done,
                             offset + static_cast<std::int64_t>(done));
    if (got == 0) {
      break;
    }
    done += got;
  }
  records.resize(done - done % record_length_);
}

void RecordFile::Put(std::int64_t n, std::string_view bytes) {
  CallPoll(poll_);
  if (n < 1 || n > kMaxRecordNumber) {
    throw RuntimeError(ErrorCause::kBadRecordNumber, name_);
  }
  std::string record(bytes.substr(0, record_length_));
  record.resize(record_length_, '\0');
  auto offset = static_cast<off_t>((n - 1) * static_cast<std::int64_t>(record_length_));
  std::size_t done = 0;
  while (done < record_length_) {
    ssize_t put =
        pwrite(fd_, record.data() + done, record_length_ - done, offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail(errno);
    }
    done += static_cast<std::size_t>(put);
  }
}

void RecordFile::PutRun(std::int64_t first, std::string_view records) {
  CallPoll(poll_);
  auto count = static_cast<std::int64_t>(records.size() / record_length_);
  if (first < 1 || first > kMaxRecordNumber - count + 1) {
    throw RuntimeError(ErrorCause::kBadRecordNumber, name_);
  }
  auto offset = static_cast<off_t>((first - 1) * static_cast<std::int64_t>(record_length_));
  std::size_t done = 0;
  while (done < records.size()) {
    ssize_t put = pwrite(fd_, records.data() + done, records.size() - done,
                         offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail(errno);
    }
    done += static_cast<std::size_t>(put);
  }
  StartWriting(fd_, offset, static_cast<off_t>(records.size()));
}

void RecordFile::Sync() {
  if (hook_ != nullptr && *hook_) {
    (*hook_)(CommitStep::kSync, name_);
  }
  if (fsync(fd_) != 0) {
    Fail(errno);
  }
}

// ---------------------------------------------------------------------------------------------
// RecordWriter

RecordWriter::RecordWriter(RecordFile& file, std::int64_t first)
    : file_(file),
      first_(first),
      buffer_(std::max<std::size_t>(1, kRunBytes / file.record_length()) * file.record_length()) {}

std::span<char> RecordWriter::Next() {
  if (used_ == buffer_.size()) {
    Flush();
  }
  std::span<char> room(buffer_.data() + used_, file_.record_length());
  used_ += file_.record_length();
  return room;
}

void RecordWriter::Flush() {
  if (used_ == 0) {
    return;
  }
  file_.PutRun(first_, std::string_view(buffer_.data(), used_));
  first_ += static_cast<std::int64_t>(used_ / file_.record_length());
  used_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Dos

Dos::Dos(std::string directory) : directory_(std::move(directory)) {}

void Dos::Poll() const {
  if (on_poll_) {
    on_poll_();
  }
}

std::string Dos::Resolve(std::string_view name) const {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    throw RuntimeError(ErrorCause::kBadFileName, std::string(name));
  }
  std::string exact = directory_ + "/" + std::string(name);
  struct stat st {};
  if (lstat(exact.c_str(), &st) == 0) {
    return std::string(name);
  }
  DIR* dir = opendir(directory_.c_str());
  if (dir == nullptr) {
    return std::string(name);
  }
  std::string found(name);
  while (dirent* entry = readdir(dir)) {
    if (SameName(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string Dos::PathOf(std::string_view name) const {
  return directory_ + "/" + Resolve(name);
}

void Dos::Step(CommitStep step, std::string_view name) const {
  if (commit_hook_) {
    commit_hook_(step, name);
  }
}

bool Dos::CanOpen(std::string_view name) const {
  return Examine(name).kind == FileState::kReadable;
}

FileState Dos::Examine(std::string_view name) const {
  FileState state;
  auto unreadable = [&state](ErrorCause cause) {
    state.kind = FileState::kUnreadable;
    state.cause = cause;
    return state;
  };
  std::string path;
  try {
    path = PathOf(name);
  } catch (const RuntimeError& e) {
    return unreadable(e.cause());
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? state : unreadable(CauseOfErrno(errno));
  }
  if (S_ISLNK(st.st_mode)) {
    state.link = true;
    if (stat(path.c_str(), &st) != 0) {
      // A dangling link is there, but what it names is not.
      return unreadable(errno == ENOENT ? ErrorCause::kPathNotFound : CauseOfErrno(errno));
    }
  }
  if (!S_ISREG(st.st_mode)) {
    return unreadable(ErrorCause::kFileAccess);  // a directory, FIFO, device or socket
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return unreadable(CauseOfErrno(errno));
  }
  char byte;
  bool read_fails = pread(fd, &byte, 1, 0) < 0;
  int error_number = errno;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (read_fails) {
    return unreadable(CauseOfErrno(error_number));
  }
  if (!regular) {
    return unreadable(ErrorCause::kFileAccess);
  }
  state.kind = FileState::kReadable;
  return state;
}

namespace {

// Opens a file for reading that is known to be a regular file; a FIFO or a device put in its
// place meanwhile is opened without waiting and refused.
int OpenRegular(const std::string& path, std::string_view name) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw RuntimeError(ErrorCause::kFileAccess, std::string(name));
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::optional<Fingerprint> Dos::FingerprintOf(std::string_view name) const {
  FileState state = Examine(name);
  if (state.kind == FileState::kAbsent) {
    return std::nullopt;
  }
  if (state.kind == FileState::kUnreadable) {
    throw ReadError(state.cause, std::string(name));
  }
  int fd = OpenRegular(PathOf(name), name);
  Fingerprint print;
  std::string block(1 << 20, '\0');
  for (;;) {
    // Every block but the last is filled whole, so the digest is that of the bytes in one go.
    std::size_t held = 0;
    ssize_t got = 0;
    int error_number = read_hook_ ? read_hook_(name, print.size) : 0;
    while (error_number == 0 && held < block.size() &&
           ((got = read(fd, block.data() + held, block.size() - held)) > 0 ||
            (got < 0 && errno == EINTR))) {
      held += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    if (error_number != 0 || got < 0) {
      error_number = error_number != 0 ? error_number : errno;
      close(fd);
      throw ReadError(CauseOfErrno(error_number), std::string(name));
    }
    print.Add(std::string_view(block).substr(0, held));
    if (got == 0) {
      close(fd);
      return print;
    }
  }
}

void Fingerprint::Add(std::string_view bytes) {
  constexpr std::uint64_t kPrime = 0x100000001B3ULL;
  size += static_cast<std::int64_t>(bytes.size());
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    digest = (digest ^ word) * kPrime;
  }
  for (; at < bytes.size(); ++at) {
    digest = (digest ^ static_cast<unsigned char>(bytes[at])) * kPrime;
  }
}

Fingerprint FingerprintOfBytes(std::string_view bytes) {
  Fingerprint print;
  print.Add(bytes);
  return print;
}

TextIn Dos::OpenInput(std::string_view name) {
  Poll();
  int fd = OpenRegular(PathOf(name), name);
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    int error_number = errno;
    close(fd);
    throw RuntimeError(CauseOfErrno(error_number), std::string(name));
  }
  return TextIn(file, std::string(name), PollHook(), &read_hook_);
}

SafeFile Dos::Replace(std::string_view name, int mode) {
  Poll();
  return SafeFile(directory_, Resolve(name), std::string(name), mode, &commit_hook_);
}

RecordFile Dos::OpenRecords(std::string_view name, std::size_t record_length, bool writable) {
  Poll();
  std::string path = PathOf(name);
  int fd = writable ? open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666)
                    : OpenRegular(path, name);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A file that may only be read still serves for reading; a write to it fails.
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    throw RuntimeError(errno == ELOOP ? ErrorCause::kFileAccess : CauseOfErrno(errno),
                       std::string(name));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw RuntimeError(ErrorCause::kFileAccess, std::string(name));
  }
  return RecordFile(fd, record_length, std::string(name), PollHook(), &commit_hook_, &read_hook_);
}

void Dos::Delete(std::string_view name) {
  if (!DeleteIfPresent(name)) {
    throw RuntimeError(ErrorCause::kFileNotFound, std::string(name));
  }
}

bool Dos::DeleteIfPresent(std::string_view name) {
  Poll();
  std::string path = PathOf(name);
  Step(CommitStep::kDelete, name);
  if (unlink(path.c_str()) != 0) {
    if (errno == ENOENT) {
      return false;
    }
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
  }
  return true;
}

namespace {

// Removes the temporary files in the directory that no process holds any more.
void RemoveStaleIn(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    return;
  }
  while (dirent* entry = readdir(dir)) {
    if (!IsTempName(entry->d_name)) {
      continue;
    }
    std::string path = directory + "/" + entry->d_name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat by_fd {};
    struct stat by_name {};
    // The writer holds its lock until the name is gone: a file that can be locked is stale.
    if (fstat(fd, &by_fd) == 0 && S_ISREG(by_fd.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &by_name) == 0 && by_name.st_ino == by_fd.st_ino &&
        by_name.st_dev == by_fd.st_dev) {
      unlink(path.c_str());
    }
    close(fd);
  }
  closedir(dir);
}

}  // namespace

void Dos::RemoveStaleTemporaries() {
  RemoveStaleIn(directory_);
}

void Dos::RemoveStaleTemporariesBeside(std::string_view name) {
  std::string path = PathOf(name);
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    return;
  }
  char* target = realpath(path.c_str(), nullptr);
  if (target != nullptr) {
    RemoveStaleIn(DirectoryOf(target));
    std::free(target);
  }
}

int Dos::FindFirst(std::string_view pattern, int attributes, FindRecordBytes& record) {
  Poll();
  pattern = pattern.substr(0, pattern.find('\0'));
  if (pattern.find_first_of("/\\") != std::string_view::npos) {
    return kDosPathNotFound;
  }
  found_.clear();
  ++search_id_;
  DIR* dir = opendir(directory_.c_str());
  if (dir == nullptr) {
    return kDosPathNotFound;
  }
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!IsDosName(name) || !MatchesDosPattern(pattern, name)) {
      continue;
    }
    struct stat st {};
    if (stat((directory_ + "/" + std::string(name)).c_str(), &st) != 0) {
      continue;
    }
    std::uint8_t attribute;
    if (S_ISDIR(st.st_mode)) {
      if ((attributes & kAttrDirectory) == 0) {
        continue;
      }
      attribute = kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
      attribute = kAttrArchive | ((st.st_mode & S_IWUSR) ? 0 : kAttrReadOnly);
    } else {
      continue;
    }
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    using namespace find_record;
    int years = std::clamp(local.tm_year + 1900 - kFirstYear, 0, (1 << kYearsFrom1980.bits) - 1);
    auto time = static_cast<std::uint16_t>(kHour.Put(local.tm_hour) | kMinute.Put(local.tm_min) |
                                           kHalfSeconds.Put(local.tm_sec / 2));
    auto date = static_cast<std::uint16_t>(kYearsFrom1980.Put(years) |
                                           kMonth.Put(local.tm_mon + 1) | kDay.Put(local.tm_mday));
    auto size = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    found_.push_back({UpperName(name), attribute, time, date, size});
  }
  closedir(dir);
  // Names that differ only in case are one DOS name: the first in order stands for them.
  std::sort(found_.begin(), found_.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  found_.erase(std::unique(found_.begin(), found_.end(),
                           [](const Entry& a, const Entry& b) { return a.name == b.name; }),
               found_.end());
  find_record::PutLong(record, find_record::kSearchId, search_id_);
  find_record::PutLong(record, find_record::kNextEntry, 0);
  return found_.empty() ? kDosFileNotFound : FindNext(record);
}

std::vector<std::string> Dos::FindNonFiles(std::string_view pattern) const {
  std::vector<std::string> names;
  DIR* dir = opendir(directory_.c_str());
  if (dir == nullptr) {
    return names;
  }
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    struct stat st {};
    if (IsDosName(name) && MatchesDosPattern(pattern, name) &&
        (stat((directory_ + "/" + std::string(name)).c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
      names.push_back(UpperName(name));
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

int Dos::FindNext(FindRecordBytes& record) {
  using namespace find_record;
  std::uint32_t next = LongAt(record, kNextEntry);
  if (LongAt(record, kSearchId) != search_id_ || next >= found_.size()) {
    return kDosNoMoreFiles;
  }
  const Entry& e = found_[next++];
  PutLong(record, kNextEntry, next);
  record[kAttribute] = e.attribute;
  PutWord(record, kTime, e.time);
  PutWord(record, kDate, e.date);
  PutLong(record, kSize, e.size);
  std::fill(record.begin() + kName, record.end(), 0);
  std::copy(e.name.begin(), e.name.end(), record.begin() + kName);
  return 0;
}

}  // namespace twk
