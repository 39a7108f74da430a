// SPDX-License-Identifier: MIT
#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/runtime_error.h"

namespace twk {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

char Folded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool SameMemberName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) {
      return false;
    }
  }
  return true;
}

ArchiveIn::ArchiveIn(Dos& dos, std::string_view name) : name_(name), directory_(dos.directory()) {
  std::string path = dos.directory() + "/" + dos.Resolve(name);
  // Without waiting on a FIFO or a device put in the archive's place.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    throw RuntimeError(CauseOfErrno(errno), name_);
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd_);
    throw RuntimeError(ErrorCause::kFileAccess, name_);
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  archive_ = archive_read_new();
  if (archive_ == nullptr) {
    close(fd_);
    throw ArchiveError("out of memory");
  }
  archive_read_support_filter_all(archive_);
  archive_read_support_format_all(archive_);
  if (archive_read_open_fd(archive_, fd_, kBlockSize) != ARCHIVE_OK) {
    std::string why = archive_error_string(archive_) ? archive_error_string(archive_) : "";
    archive_read_free(archive_);
    close(fd_);
    throw ArchiveError(why.empty() ? "not an archive" : why);
  }
}

ArchiveIn::~ArchiveIn() {
  archive_read_free(archive_);
  close(fd_);
}

void ArchiveIn::Fail() const {
  const char* why = archive_error_string(archive_);
  throw ArchiveError(why != nullptr ? why : "damaged archive");
}

std::optional<std::string> ArchiveIn::NextMember() {
  for (;;) {
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(archive_, &entry);
    if (status == ARCHIVE_EOF) {
      return std::nullopt;
    }
    if (status < ARCHIVE_WARN) {
      Fail();
    }
    if (archive_entry_filetype(entry) != AE_IFREG) {
      continue;
    }
    const char* stored = archive_entry_pathname(entry);
    std::string_view member = stored != nullptr ? stored : "";
    while (member.substr(0, 2) == "./") {
      member.remove_prefix(2);
    }
    return std::string(member);
  }
}

bool ArchiveIn::FindMember(std::string_view name) {
  while (auto member = NextMember()) {
    if (SameMemberName(*member, name)) {
      return true;
    }
  }
  return false;
}

std::size_t ArchiveIn::Read(char* data, std::size_t size) {
  la_ssize_t got = archive_read_data(archive_, data, size);
  if (got < 0) {
    Fail();
  }
  return static_cast<std::size_t>(got);
}

ssize_t ArchiveIn::ReadText(void* cookie, char* data, std::size_t size) {
  auto* self = static_cast<ArchiveIn*>(cookie);
  try {
    return static_cast<ssize_t>(self->Read(data, size));
  } catch (const ArchiveError& e) {
    // The lines end here; the reader asks CheckRead whether that was the member's end.
    self->text_error_ = e.what();
    return 0;
  }
}

TextIn ArchiveIn::Text() {
  text_error_.clear();
  cookie_io_functions_t io{};
  io.read = &ArchiveIn::ReadText;
  std::FILE* file = fopencookie(this, "rb", io);
  if (file == nullptr) {
    throw RuntimeError(CauseOfErrno(errno), name_);
  }
  return TextIn(file, name_);
}

TextIn ArchiveIn::Extract() {
  std::FILE* file = nullptr;
#ifdef O_TMPFILE
  int fd = open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 && (file = fdopen(fd, "w+b")) == nullptr) {
    close(fd);
  }
#endif
  if (file == nullptr) {
    file = std::tmpfile();  // where the directory's file system has no unnamed files
  }
  if (file == nullptr) {
    throw RuntimeError(CauseOfErrno(errno), name_);
  }
  std::string block(kBlockSize, '\0');
  try {
    while (std::size_t got = Read(block.data(), block.size())) {
      if (std::fwrite(block.data(), 1, got, file) != got) {
        throw RuntimeError(CauseOfErrno(errno), name_);
      }
    }
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
      throw RuntimeError(CauseOfErrno(errno), name_);
    }
  } catch (...) {
    std::fclose(file);
    throw;
  }
  return TextIn(file, name_);
}

void ArchiveIn::CheckRead() const {
  if (!text_error_.empty()) {
    throw ArchiveError(text_error_);
  }
}

void ArchiveIn::Drain() {
  CheckRead();
  std::string block(kBlockSize, '\0');
  while (Read(block.data(), block.size()) > 0) {
  }
}

}  // namespace twk
