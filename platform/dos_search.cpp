// SPDX-License-Identifier: MIT
// The directory search of the DOS files: 8.3 names with DOS wildcards, written into the find
// record as DOS does.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/dos_files.h"

namespace twk {

namespace {

// Searches in two stages: FindFirst reads the whole directory into found_, sorted and without
// duplicates, and FindNext hands out one entry per call. The caller's record carries only the
// search's number and the next index, so the results live in the Dos and a new FindFirst ends the
// search before it. FindNonFiles and ListNames go through EachName instead and leave a running
// search alone.
constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;

}  // namespace

int Dos::FindFirst(std::string_view pattern, int attributes, FindRecordBytes& record) {
  Poll();
  pattern = pattern.substr(0, pattern.find('\0'));
  if (pattern.find_first_of("/\\") != std::string_view::npos) {
    return kDosPathNotFound;
  }
  // From here the earlier search is over, even if the directory cannot be opened; a pattern with a
  // separator returned before this and left it intact.
  found_.clear();
  ++search_id_;
  DIR* dir = opendir(directory_.c_str());
  if (dir == nullptr) {
    return kDosPathNotFound;
  }
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    // IsDosName also drops "." and "..", whose base is empty.
    if (!IsDosName(name) || !MatchesDosPattern(pattern, name)) {
      continue;
    }
    struct stat st {};
    // stat follows links, so a link to a file is listed as a file and a dangling one is passed
    // over.
    if (stat((directory_ + "/" + std::string(name)).c_str(), &st) != 0) {
      continue;
    }
    std::uint8_t attribute;
    if (S_ISDIR(st.st_mode)) {
      // The directory bit is the only one of `attributes` that is looked at; read-only files are
      // listed whatever the caller asks.
      if ((attributes & kAttrDirectory) == 0) {
        continue;
      }
      attribute = kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
      // A file of mode 0444 gets 0x20 | 0x01 = 0x21. The owner's write bit decides, whoever runs
      // the program.
      attribute = kAttrArchive | ((st.st_mode & S_IWUSR) ? 0 : kAttrReadOnly);
    } else {
      continue;
    }
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    using namespace find_record;
    // A year before kFirstYear becomes 0 and one too late the largest the field holds; month and
    // day stay as they are.
    int years = std::clamp(local.tm_year + 1900 - kFirstYear, 0, (1 << kYearsFrom1980.bits) - 1);
    auto time = static_cast<std::uint16_t>(kHour.Put(local.tm_hour) | kMinute.Put(local.tm_min) |
                                           kHalfSeconds.Put(local.tm_sec / 2));
    auto date = static_cast<std::uint16_t>(kYearsFrom1980.Put(years) |
                                           kMonth.Put(local.tm_mon + 1) | kDay.Put(local.tm_mday));
    // A file of 5 GiB shows as 0xFFFFFFFF, not as the low 32 bits of its size.
    auto size = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    found_.push_back({UpperName(name), attribute, time, date, size});
  }
  closedir(dir);
  // Names that differ only in case are one DOS name: the first in order stands for them.
  std::sort(found_.begin(), found_.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  // unique drops only equal neighbours, so the sort has to come first.
  found_.erase(std::unique(found_.begin(), found_.end(),
                           [](const Entry& a, const Entry& b) { return a.name == b.name; }),
               found_.end());
  find_record::PutLong(record, find_record::kSearchId, search_id_);
  find_record::PutLong(record, find_record::kNextEntry, 0);
  // FindNext reads the number and index just stored. An empty first search has its own code, while
  // running out later gives kDosNoMoreFiles.
  return found_.empty() ? kDosFileNotFound : FindNext(record);
}

namespace {

// Every name of the directory with whether it stands for a regular file (through a symbolic
// link), handed to `use`.
template <typename Use>
void EachName(const std::string& directory, Use&& use) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    return;
  }
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    struct stat st {};
    // A failed stat counts as not regular, which is how dangling links reach FindNonFiles. The
    // name points into the directory entry, so `use` must copy what it keeps.
    use(name, stat((directory + "/" + std::string(name)).c_str(), &st) == 0 && S_ISREG(st.st_mode));
  }
  closedir(dir);
}

}  // namespace

std::vector<std::string> Dos::FindNonFiles(std::string_view pattern) const {
  std::vector<std::string> names;
  EachName(directory_, [&](std::string_view name, bool regular) {
    if (!regular && IsDosName(name) && MatchesDosPattern(pattern, name)) {
      names.push_back(UpperName(name));
    }
  });
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> Dos::SearchNames(std::string_view pattern) {
  std::vector<std::string> names;
  FindRecordBytes record{};
  // With attributes 0 directories are left out. This replaces found_, so a search the caller had
  // under way ends.
  for (int found = FindFirst(pattern, 0, record); found == 0; found = FindNext(record)) {
    names.emplace_back(reinterpret_cast<const char*>(record.data() + find_record::kName));
  }
  return names;
}

std::vector<std::string> Dos::ListNames(bool (*wanted)(std::string_view), bool files) const {
  std::vector<std::string> names;
  EachName(directory_, [&](std::string_view name, bool regular) {
    if (regular == files && wanted(name)) {
      names.emplace_back(name);
    }
  });
  std::sort(names.begin(), names.end());
  return names;
}

int Dos::FindNext(FindRecordBytes& record) {
  using namespace find_record;
  std::uint32_t next = LongAt(record, kNextEntry);
  // A record from an older search has another number and gets no more entries, instead of an index
  // into the wrong list.
  if (LongAt(record, kSearchId) != search_id_ || next >= found_.size()) {
    return kDosNoMoreFiles;
  }
  const Entry& e = found_[next++];
  PutLong(record, kNextEntry, next);
  record[kAttribute] = e.attribute;
  PutWord(record, kTime, e.time);
  PutWord(record, kDate, e.date);
  PutLong(record, kSize, e.size);
  // Clears the name before it: "A" written over "README.TXT" would otherwise read "AEADME.TXT".
  // The zeros also end the string that SearchNames reads.
  std::fill(record.begin() + kName, record.end(), 0);
  std::copy(e.name.begin(), e.name.end(), record.begin() + kName);
  return 0;
}

}  // namespace twk
