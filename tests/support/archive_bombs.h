// SPDX-License-Identifier: MIT
#pragma once
// Archives written at test time by the archive library, in any format and filters it writes:
// small packets whose members unpack far beyond their size. Nothing large is ever stored.

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace twk::test {

// A member: its name and its bytes, or `zeros` bytes of NUL when it has no bytes.
struct BombMember {
  std::string name;
  std::string bytes;
  std::int64_t zeros = 0;
};

using ArchiveSetter = int (*)(archive*);

// The archive of the members in the format, through the filters (the first applied first, so
// that the last is the outermost), with the archive library's options (such as
// "compression-level=9").
inline std::string ArchiveBytes(ArchiveSetter format, const std::vector<ArchiveSetter>& filters,
                                const std::vector<BombMember>& members,
                                const char* options = nullptr) {
  std::unique_ptr<archive, int (*)(archive*)> out(archive_write_new(), archive_write_free);
  std::string bytes;
  auto fail = [&](const char* what) {
    throw std::runtime_error(
        std::string(what) + ": " +
        (archive_error_string(out.get()) ? archive_error_string(out.get()) : "unknown error"));
  };
  if (format(out.get()) != ARCHIVE_OK) {
    fail("format");
  }
  for (ArchiveSetter filter : filters) {
    if (filter(out.get()) != ARCHIVE_OK) {
      fail("filter");
    }
  }
  if (options != nullptr) {
    archive_write_set_options(out.get(), options);
  }
  auto write = [](archive*, void* target, const void* data, size_t size) -> la_ssize_t {
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
  };
  if (archive_write_open2(out.get(), &bytes, nullptr, write, nullptr, nullptr) != ARCHIVE_OK) {
    fail("open");
  }
  const std::string zeros(1 << 20, '\0');
  for (const BombMember& member : members) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    std::int64_t size = member.bytes.empty() ? member.zeros : std::int64_t(member.bytes.size());
    archive_entry_set_pathname(entry.get(), member.name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), size);
    if (archive_write_header(out.get(), entry.get()) != ARCHIVE_OK) {
      fail("header");
    }
    if (!member.bytes.empty()) {
      archive_write_data(out.get(), member.bytes.data(), member.bytes.size());
    }
    for (std::int64_t left = member.bytes.empty() ? member.zeros : 0; left > 0;) {
      auto piece = static_cast<std::size_t>(std::min<std::int64_t>(left, zeros.size()));
      if (archive_write_data(out.get(), zeros.data(), piece) != static_cast<la_ssize_t>(piece)) {
        fail("data");
      }
      left -= static_cast<std::int64_t>(piece);
    }
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    fail("close");
  }
  return bytes;
}

}  // namespace twk::test
