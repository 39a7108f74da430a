// SPDX-License-Identifier: MIT
#pragma once
// The files of a board's listings that the caller marked for download, in a file of the board's
// own beside its database files: KEY.GET, where KEY is the key its replies wait under. The
// Viewer marks and unmarks; the dialer fetches them on its next call and takes away those that
// came, and those the board did not have on two calls running. Changed and written as KEY.OUT is
// (formats/labelled_lines.h): under its lock, whole, by safe replacement, never through a link.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace twk {

// KEY.GET.
std::string MarkedFilesName(std::string_view key);

struct MarkedFile {
  std::string area;       // the listing's heading of its area, "(L) LIB (D) DIR"; empty for none
  std::string library;    // the heading's parts: the library's short name
  std::string directory;  // and the directory's long name
  std::string name;       // whole, as listed
  std::string size;       // as listed: bytes, or a number with K, M or G
  int missed = 0;         // calls running that found it not on the board
  // Asked for by a request message (a board without a path to its files): it comes in a
  // packet.
  bool requested = false;

  // One mark per file of an area.
  bool SameFile(const MarkedFile& other) const { return area == other.area && name == other.name; }
  bool operator==(const MarkedFile&) const = default;
};

// Each file as lines "File: ", "Area: ", "Library: ", "Directory: ", "Size: ", "Missed: N",
// "Requested: yes" or "no"; lines end with CR LF.
std::string EncodeMarks(const std::vector<MarkedFile>& marks);
std::optional<std::vector<MarkedFile>> DecodeMarks(std::string_view bytes);

// A KEY.GET that does not read as marks: left as it is, never rewritten.
class DamagedMarks : public std::runtime_error {
 public:
  explicit DamagedMarks(const std::string& file) : std::runtime_error(file + " is damaged") {}
};

// The marked files, in the order they were marked; none when there is no file. DamagedMarks or
// a RuntimeError as for the waiting replies.
std::vector<MarkedFile> MarkedFiles(Dos& dos, std::string_view key);
// Marks the file, or takes its mark away where it has one: true when it is marked now.
bool ToggleMark(Dos& dos, std::string_view key, const MarkedFile& file);
// Takes the file's mark away, if it has one.
void Unmark(Dos& dos, std::string_view key, const MarkedFile& file);
// One change of the marks under the file's lock: `change` gets them and answers whether they
// are to be written back.
void ChangeMarks(Dos& dos, std::string_view key,
                 const std::function<bool(std::vector<MarkedFile>&)>& change);

// The bytes a listed size stands for: the exact count for a size in bytes; for one in K, M or G
// (1024-based, with or without a fraction) the range of counts that round to it. Nothing for a
// text that is no size.
struct SizeRange {
  std::int64_t low = 0;
  std::int64_t high = 0;
  bool Holds(std::int64_t bytes) const { return low <= bytes && bytes <= high; }
};
std::optional<SizeRange> ListedSize(std::string_view text);

}  // namespace twk
