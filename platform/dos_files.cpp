// SPDX-License-Identifier: MIT
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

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

TextIn::TextIn(std::FILE* file, std::string name, const std::function<void()>* poll)
    : file_(file), name_(std::move(name)), poll_(poll) {}

TextIn::~TextIn() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

TextIn::TextIn(TextIn&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      name_(std::move(other.name_)),
      ended_(other.ended_),
      line_(std::move(other.line_)),
      pos_(other.pos_),
      in_line_(other.in_line_),
      poll_(other.poll_) {}

int TextIn::Peek() {
  if (ended_) {
    return EOF;
  }
  int c = std::getc(file_);
  if (c == EOF || c == kEndOfFileByte) {
    ended_ = true;
    return EOF;
  }
  std::ungetc(c, file_);
  return c;
}

int TextIn::Get() {
  int c = Peek();
  if (c != EOF) {
    std::getc(file_);
  }
  return c;
}

bool TextIn::AtEnd() {
  return !in_line_ && Peek() == EOF;
}

std::optional<std::string> TextIn::NextLine() {
  CallPoll(poll_);
  if (in_line_) {
    in_line_ = false;
    return line_.substr(std::min(pos_, line_.size()));
  }
  if (Peek() == EOF) {
    return std::nullopt;
  }
  std::string line;
  for (int c = Get(); c != EOF; c = Get()) {
    if (c == '\n') {
      break;
    }
    if (c == '\r') {
      if (Peek() == '\n') {
        Get();
      }
      break;
    }
    line += static_cast<char>(c);
  }
  return line;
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

bool TextIn::LoadLine() {
  if (!in_line_) {
    auto line = NextLine();
    if (!line) {
      PastEnd();
    }
    line_ = std::move(*line);
    pos_ = 0;
    in_line_ = true;
  }
  return true;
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

SafeFile::SafeFile(std::string directory, std::string final_name, std::string display_name,
                   int mode)
    : directory_(std::move(directory)),
      final_path_(directory_ + "/" + final_name),
      display_name_(std::move(display_name)) {
  std::string pattern = directory_ + "/.twk-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    throw RuntimeError(CauseOfErrno(errno), display_name_);
  }
  temp_path_ = pattern;
  // A rewritten file keeps the permissions it had, unless the caller fixes them.
  struct stat old {};
  mode_t wanted;
  if (mode >= 0) {
    wanted = static_cast<mode_t>(mode);
  } else if (stat(final_path_.c_str(), &old) == 0) {
    wanted = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    wanted = 0666 & ~mask;
  }
  if (fchmod(fd, wanted) != 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
    int error_number = errno;
    close(fd);
    Fail(error_number);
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
      file_(std::exchange(other.file_, nullptr)) {
  other.temp_path_.clear();
}

void SafeFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

void SafeFile::Fail(int error_number) {
  Discard();
  throw RuntimeError(CauseOfErrno(error_number), display_name_);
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

void SafeFile::Commit() {
  if (file_ == nullptr) {
    return;
  }
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) {
    Fail(errno);
  }
  std::FILE* file = std::exchange(file_, nullptr);
  if (std::fclose(file) != 0 || rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    Fail(errno);
  }
  temp_path_.clear();
  // The rename itself reaches the disk with the directory.
  int dir = open(directory_.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

// ---------------------------------------------------------------------------------------------
// RecordFile

RecordFile::RecordFile(int fd, std::size_t record_length, std::string name,
                       const std::function<void()>* poll)
    : fd_(fd), record_length_(record_length), name_(std::move(name)), poll_(poll) {}

RecordFile::~RecordFile() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      record_length_(other.record_length_),
      name_(std::move(other.name_)),
      poll_(other.poll_) {}

void RecordFile::Fail(int error_number) const {
  throw RuntimeError(CauseOfErrno(error_number), name_);
}

std::int64_t RecordFile::Count() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    Fail(errno);
  }
  return static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(record_length_);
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
    ssize_t got =
        pread(fd_, record.data() + done, record_length_ - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail(errno);
    }
    if (got == 0) {
      return std::nullopt;
    }
    done += static_cast<std::size_t>(got);
  }
  return record;
}

std::string RecordFile::GetRun(std::int64_t first, std::int64_t count) const {
  CallPoll(poll_);
  if (first < 1 || count < 1) {
    return {};
  }
  std::string records(static_cast<std::size_t>(count) * record_length_, '\0');
  auto offset = static_cast<off_t>((first - 1) * static_cast<std::int64_t>(record_length_));
  std::size_t done = 0;
  while (done < records.size()) {
    ssize_t got = pread(fd_, records.data() + done, records.size() - done,
                        offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail(errno);
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  records.resize(done - done % record_length_);
  return records;
}

void RecordFile::Put(std::int64_t n, std::string_view bytes) {
  CallPoll(poll_);
  if (n < 1) {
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

void RecordFile::Sync() {
  if (fsync(fd_) != 0) {
    Fail(errno);
  }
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

bool Dos::CanOpen(std::string_view name) const {
  std::string path;
  try {
    path = PathOf(name);
  } catch (const RuntimeError&) {
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    return false;
  }
  struct stat st {};
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

bool Dos::Exists(std::string_view name) const {
  struct stat st {};
  return lstat(PathOf(name).c_str(), &st) == 0;
}

TextIn Dos::OpenInput(std::string_view name) {
  Poll();
  std::string path = PathOf(name);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
  }
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file);
    throw RuntimeError(ErrorCause::kFileAccess, std::string(name));
  }
  return TextIn(file, std::string(name), PollHook());
}

SafeFile Dos::Replace(std::string_view name, int mode) {
  Poll();
  return SafeFile(directory_, Resolve(name), std::string(name), mode);
}

RecordFile Dos::OpenRecords(std::string_view name, std::size_t record_length) {
  Poll();
  std::string path = PathOf(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A file that may only be read still serves the views.
    fd = open(path.c_str(), O_RDONLY);
  }
  if (fd < 0) {
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    throw RuntimeError(ErrorCause::kFileAccess, std::string(name));
  }
  return RecordFile(fd, record_length, std::string(name), PollHook());
}

void Dos::Delete(std::string_view name) {
  Poll();
  std::string path = PathOf(name);
  if (unlink(path.c_str()) != 0) {
    throw RuntimeError(CauseOfErrno(errno), std::string(name));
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
    int year = std::clamp(local.tm_year + 1900 - 1980, 0, 127);
    auto time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                           (local.tm_sec / 2));
    auto date = static_cast<std::uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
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
  std::memcpy(record.data(), &search_id_, 4);
  std::uint32_t next = 0;
  std::memcpy(record.data() + 4, &next, 4);
  return found_.empty() ? kDosFileNotFound : FindNext(record);
}

int Dos::FindNext(FindRecordBytes& record) {
  std::uint32_t id = 0;
  std::uint32_t next = 0;
  std::memcpy(&id, record.data(), 4);
  std::memcpy(&next, record.data() + 4, 4);
  if (id != search_id_ || next >= found_.size()) {
    return kDosNoMoreFiles;
  }
  const Entry& e = found_[next++];
  std::memcpy(record.data() + 4, &next, 4);
  record[21] = e.attribute;
  record[22] = static_cast<std::uint8_t>(e.time & 0xFF);
  record[23] = static_cast<std::uint8_t>(e.time >> 8);
  record[24] = static_cast<std::uint8_t>(e.date & 0xFF);
  record[25] = static_cast<std::uint8_t>(e.date >> 8);
  for (int i = 0; i < 4; ++i) {
    record[26 + i] = static_cast<std::uint8_t>((e.size >> (8 * i)) & 0xFF);
  }
  std::fill(record.begin() + 30, record.end(), 0);
  std::copy(e.name.begin(), e.name.end(), record.begin() + 30);
  return 0;
}

}  // namespace twk
