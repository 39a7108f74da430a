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

// Archives of the formats the archive library reads but does not write, put together byte by
// byte: `control` stored whole as CONTROL.DAT, then a member MESSAGES.DAT whose header says it
// unpacks to `declared` bytes (below 2 GB), which the archive does not hold.
namespace declared {

inline void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i, value >>= 8) {
    out.push_back(static_cast<char>(value & 0xFF));
  }
}

inline std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
  }
  return ~crc;
}

inline std::uint16_t Crc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) {
      crc = static_cast<std::uint16_t>((crc >> 1) ^ (0xA001 & (0 - (crc & 1))));
    }
  }
  return crc;
}

// LHA, headers of level 0, the members stored (-lh0-).
inline std::string Lha(const std::string& control, std::uint32_t declared) {
  std::string out;
  auto member = [&](const std::string& name, std::uint32_t size, std::string_view data) {
    std::string header = "-lh0-";
    Put(header, size, 4);  // packed
    Put(header, size, 4);  // unpacked
    Put(header, 0x5A210000, 4);
    header.push_back(0x20);  // attribute
    header.push_back(0);     // level
    header.push_back(static_cast<char>(name.size()));
    header += name;
    Put(header, Crc16(data), 2);
    unsigned sum = 0;
    for (char c : header) {
      sum += static_cast<unsigned char>(c);
    }
    out.push_back(static_cast<char>(header.size()));
    out.push_back(static_cast<char>(sum & 0xFF));
    out += header;
    out += data;
  };
  member("CONTROL.DAT", static_cast<std::uint32_t>(control.size()), control);
  member("MESSAGES.DAT", declared, "");
  out.push_back(0);
  return out;
}

// RAR of the format before version 5, the members stored.
inline std::string Rar(const std::string& control, std::uint32_t declared) {
  std::string out("Rar!\x1a\x07\x00", 7);
  auto block = [&](std::string body) {  // from the type on
    Put(out, Crc32(body) & 0xFFFF, 2);
    out += body;
  };
  std::string main;
  main.push_back(0x73);
  Put(main, 0, 2);
  Put(main, 13, 2);
  Put(main, 0, 6);
  block(main);
  auto member = [&](const std::string& name, std::uint32_t size, std::string_view data) {
    std::string header;
    header.push_back(0x74);
    Put(header, 0x8000, 2);
    Put(header, 32 + name.size(), 2);
    Put(header, size, 4);  // packed
    Put(header, size, 4);  // unpacked
    header.push_back(0);   // MS-DOS
    Put(header, Crc32(data), 4);
    Put(header, 0x5A210000, 4);
    header.push_back(29);
    header.push_back(0x30);  // stored
    Put(header, name.size(), 2);
    Put(header, 0x20, 4);
    header += name;
    block(header);
    out += data;
  };
  member("CONTROL.DAT", static_cast<std::uint32_t>(control.size()), control);
  member("MESSAGES.DAT", declared, "");
  std::string end;
  end.push_back(0x7B);
  Put(end, 0x4000, 2);
  Put(end, 7, 2);
  block(end);
  return out;
}

// A cabinet of one folder, stored.
inline std::string Cab(const std::string& control, std::uint32_t declared) {
  const std::string names[] = {"CONTROL.DAT", "MESSAGES.DAT"};
  const std::uint32_t files_at = 36 + 8;
  std::string files;
  std::uint32_t offset = 0;
  for (const std::string& name : names) {
    std::uint32_t size =
        name == "CONTROL.DAT" ? static_cast<std::uint32_t>(control.size()) : declared;
    Put(files, size, 4);
    Put(files, offset, 4);
    Put(files, 0, 2);  // folder
    Put(files, 0x5A21, 2);
    Put(files, 0, 2);
    Put(files, 0x20, 2);
    files += name;
    files.push_back('\0');
    offset += size;
  }
  std::string data;
  Put(data, 0, 4);  // no checksum
  Put(data, control.size(), 2);
  Put(data, control.size(), 2);
  data += control;
  const std::uint32_t data_at = files_at + static_cast<std::uint32_t>(files.size());
  std::string out = "MSCF";
  Put(out, 0, 4);
  Put(out, data_at + data.size(), 4);
  Put(out, 0, 4);
  Put(out, files_at, 4);
  Put(out, 0, 4);
  out.push_back(3);
  out.push_back(1);
  Put(out, 1, 2);  // folders
  Put(out, 2, 2);  // files
  Put(out, 0, 2);
  Put(out, 0, 2);
  Put(out, 0, 2);
  Put(out, data_at, 4);  // the folder's first data block
  Put(out, 1, 2);
  Put(out, 0, 2);  // stored
  return out + files + data;
}

}  // namespace declared

}  // namespace twk::test
