// SPDX-License-Identifier: MIT
#include "dial/file_fetch.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "formats/board_info.h"
#include "formats/file_marks.h"
#include "platform/archive.h"
#include "platform/received_file.h"
#include "platform/runtime_error.h"
#include "platform/subdirectory.h"
#include "platform/text_field.h"

namespace twk {

namespace {

using Outcome = TransferResult::Outcome;

constexpr std::size_t kIndexLimit = 1 << 20;  // a 00index longer than this is no board's
constexpr int kMostClashes = 999;

// What became of one marked file.
struct Fetched {
  enum class Kind { kCame, kNotThere, kFailed, kStopped };
  Kind kind = Kind::kFailed;
  std::string text;        // the name it was stored under, or the cause
  std::int64_t bytes = 0;  // of a file that came, and how long it took
  std::chrono::steady_clock::duration took{};
};

std::string Trimmed(std::string_view text) {
  return std::string(TrimmedView(text));
}

// The letters and digits of the name, in upper case: the name as the sysop may have spelled it
// for FTP, with other signs between them or none.
std::string LettersAndDigits(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += UpperAscii(c);
    }
  }
  return out;
}

class MarkedFetch {
 public:
  MarkedFetch(Dos& dos, BoardSession& session, bool tls, bool bases_at_top,
              const std::function<std::string(const std::string&)>& url_of, std::string downloads)
      : dos_(dos),
        session_(session),
        tls_(tls),
        bases_at_top_(bases_at_top),
        url_of_(url_of),
        downloads_(std::move(downloads)) {}

  Fetched Fetch(const MarkedFile& mark) {
    std::optional<std::string> folder = FolderOf(mark);
    if (!folder) {
      return failed_;
    }
    if (folder->empty()) {
      return {Fetched::Kind::kNotThere, {}};
    }
    return Receive(mark, *folder + "/" + UrlEscaped(mark.name));
  }

 private:
  // The path of the folder that holds the file's area, its parts escaped: empty where the board
  // has none (or the listing gave the file no area); nothing where the board's list of its
  // folders could not be read (failed_ says why).
  std::optional<std::string> FolderOf(const MarkedFile& mark) {
    if (bases_at_top_) {
      if (mark.directory.empty()) {
        return std::string();
      }
      if (!top_ && !(top_ = TopListing())) {
        return std::nullopt;
      }
      std::string base = BaseOfListing(*top_, mark.directory);
      return base.empty() ? base : "/" + UrlEscaped(base);
    }
    if (mark.library.empty()) {
      return std::string();
    }
    const std::string library = LibraryFolder(mark.library);
    std::optional<std::string> directory = Directory(library, mark.directory);
    if (!directory || directory->empty()) {
      return directory;
    }
    return "/" + UrlEscaped(library) + "/" + UrlEscaped(*directory);
  }

  // False, with failed_ saying why, for a list of folders the board did not give.
  bool Listed(const TransferResult& got) {
    if (got.outcome == Outcome::kStopped) {
      failed_ = {Fetched::Kind::kStopped, "stopped"};
      return false;
    }
    if (got.outcome != Outcome::kDone && got.outcome != Outcome::kNothingNew) {
      failed_ = {Fetched::Kind::kFailed, Printable(got.cause)};
      return false;
    }
    return true;
  }

  // The names of the board's top directory, where its file bases are.
  std::optional<std::vector<std::string>> TopListing() {
    std::vector<std::string> names;
    if (!Listed(session_.ListNames(url_of_("/"), tls_, names))) {
      return std::nullopt;
    }
    return names;
  }

  // The directory of the library whose long name is given: empty where the board has no such
  // library or directory; nothing where its 00index could not be read (failed_ says why).
  std::optional<std::string> Directory(const std::string& library, const std::string& long_name) {
    auto known = indexes_.find(library);
    if (known == indexes_.end()) {
      std::string index;
      TransferResult got = session_.Retrieve(
          url_of_("/" + UrlEscaped(library) + "/00index"), tls_,
          [&index](std::string_view bytes) {
            if (index.size() + bytes.size() > kIndexLimit) {
              throw RuntimeError(ErrorCause::kFileAccess, "00index");
            }
            index += bytes;
          },
          true);
      if (!Listed(got)) {
        return std::nullopt;
      }
      known = indexes_.emplace(library, index).first;
    }
    return DirectoryOfIndex(known->second, long_name);
  }

  Fetched Receive(const MarkedFile& mark, const std::string& path) {
    std::string folder = UserFolder(dos_.directory(), downloads_);
    ReceivedFile file(folder, downloads_ + "/" + mark.name);
    const auto start = std::chrono::steady_clock::now();
    TransferResult got = session_.Retrieve(url_of_(path), tls_,
                                           [&file](std::string_view bytes) { file.Write(bytes); });
    if (got.outcome == Outcome::kNothingNew) {
      return {Fetched::Kind::kNotThere, {}};
    }
    if (got.outcome == Outcome::kStopped) {
      return {Fetched::Kind::kStopped, "stopped"};
    }
    if (got.outcome != Outcome::kDone) {
      return {Fetched::Kind::kFailed, Printable(got.cause)};
    }
    std::optional<SizeRange> listed = ListedSize(mark.size);
    if (listed && !listed->Holds(file.size())) {
      return {Fetched::Kind::kFailed, Grouped(file.size()) + " bytes where the listing says " +
                                          Printable(Trimmed(mark.size)) + ", not kept"};
    }
    file.ReadBack();  // every byte is in the file before it is named
    Dos downloads(folder);
    const std::string base = LocalFileName(mark.name);
    for (int clash = 0; clash <= kMostClashes; ++clash) {
      std::string name = clash == 0 ? base : base + "." + std::to_string(clash);
      if (!downloads.Examine(name).Present() && file.Publish(name)) {
        return {Fetched::Kind::kCame, downloads_ + "/" + name, file.size(),
                std::chrono::steady_clock::now() - start};
      }
    }
    return {Fetched::Kind::kFailed, "no free name in " + downloads_};
  }

  Dos& dos_;
  BoardSession& session_;
  bool tls_;
  bool bases_at_top_;  // a board that serves its file bases as folders of its top directory
  const std::function<std::string(const std::string&)>& url_of_;
  std::string downloads_;                        // as the user names it
  std::map<std::string, std::string> indexes_;   // library folder to its 00index
  std::optional<std::vector<std::string>> top_;  // the names of the top directory, once read
  Fetched failed_;
};

// The marks after the call: those that came go, as do those not on the board twice running;
// the others not on the board count one more call. Marks taken away meanwhile stay away.
void UpdateMarks(Dos& dos, const std::string& key,
                 const std::vector<std::pair<MarkedFile, Fetched::Kind>>& results) {
  ChangeMarks(dos, key, [&](std::vector<MarkedFile>& marks) {
    bool changed = false;
    for (const auto& result : results) {
      // A lambda cannot take a structured binding in every compiler the fuzz build uses.
      const MarkedFile& mark = result.first;
      Fetched::Kind kind = result.second;
      auto same = std::find_if(marks.begin(), marks.end(),
                               [&](const MarkedFile& m) { return m.SameFile(mark); });
      if (same == marks.end() ||
          (kind != Fetched::Kind::kCame && kind != Fetched::Kind::kNotThere)) {
        continue;
      }
      changed = true;
      if (kind == Fetched::Kind::kCame || ++same->missed >= 2) {
        marks.erase(same);
      }
    }
    return changed;
  });
}

std::string Files(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string Joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const std::string& part : parts) {
    out += (out.empty() ? "" : std::string(between)) + part;
  }
  return out;
}

// The names of the archive's members.
std::vector<std::string> MemberNames(Dos& dos, const std::string& packet) {
  std::vector<std::string> names;
  ArchiveIn archive(dos.OpenFile(packet), dos.directory(), ArchiveIn::Digest::kSkipped);
  while (auto member = archive.NextMember()) {
    names.push_back(*member);
  }
  return names;
}

}  // namespace

std::string LibraryFolder(std::string_view library) {
  std::string folder(library);
  std::replace(folder.begin(), folder.end(), '\\', '-');
  std::replace(folder.begin(), folder.end(), '/', '-');
  std::replace(folder.begin(), folder.end(), ' ',
               folder.find('.') == std::string::npos ? '.' : '_');
  return folder;
}

std::string DirectoryOfIndex(std::string_view index, std::string_view long_name) {
  const std::string wanted = Trimmed(long_name);
  while (!index.empty()) {
    std::size_t end = index.find('\n');
    std::string_view line = index.substr(0, end);
    index = end == std::string_view::npos ? std::string_view() : index.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // "<name padded to 15> <long name>"
    std::size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos) {
      continue;
    }
    std::string_view rest =
        line.substr(std::max<std::size_t>(blank, std::min<std::size_t>(15, line.size())));
    if (SameFolded(Trimmed(rest), wanted)) {
      return std::string(line.substr(0, blank));
    }
  }
  return {};
}

std::string BaseOfListing(const std::vector<std::string>& listing, std::string_view base) {
  auto found = std::find_if(listing.begin(), listing.end(),
                            [&](const std::string& name) { return SameFolded(name, base); });
  if (found == listing.end()) {
    const std::string spelled = LettersAndDigits(base);
    found = std::find_if(listing.begin(), listing.end(), [&](const std::string& name) {
      return !spelled.empty() && LettersAndDigits(name) == spelled;
    });
  }
  return found == listing.end() ? std::string() : *found;
}

std::string LocalFileName(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    out += byte < 32 || byte == 127 || c == '/' || c == '\\' ? '_' : c;
  }
  if (out.empty() || out.front() == '.') {
    out.insert(out.begin(), '_');
  }
  return out;
}

FilesFetched FetchMarkedFiles(Dos& dos, const std::string& key, BoardSession& session, bool tls,
                              const std::function<std::string(const std::string&)>& url_of,
                              const std::string& downloads) {
  std::vector<MarkedFile> marks;
  bool bases_at_top = false;
  try {
    marks = MarkedFiles(dos, key);
    std::erase_if(marks, [](const MarkedFile& m) { return m.requested; });
    if (marks.empty()) {
      return {};
    }
    std::optional<BoardInfo> info = ReadBoardInfo(dos, BoardInfoKey(dos, key));
    bases_at_top = info && info->IsMystic();
  } catch (const std::runtime_error& e) {
    return {FilesFetched::Kind::kFailed, std::string(e.what()) + ", no file fetched"};
  }
  MarkedFetch fetch(dos, session, tls, bases_at_top, url_of, downloads);
  std::vector<std::pair<MarkedFile, Fetched::Kind>> results;
  std::vector<std::string> came, missing, dropped, failed;
  std::int64_t bytes = 0;  // of the files that came, and how long they took
  std::chrono::steady_clock::duration took{};
  bool stopped = false;
  try {
    for (const MarkedFile& mark : marks) {
      Fetched got = fetch.Fetch(mark);
      results.emplace_back(mark, got.kind);
      const std::string shown = Printable(mark.name);
      switch (got.kind) {
        case Fetched::Kind::kCame:
          came.push_back(Printable(got.text));
          bytes += got.bytes;
          took += got.took;
          break;
        case Fetched::Kind::kNotThere:
          (mark.missed + 1 >= 2 ? dropped : missing).push_back(shown);
          break;
        case Fetched::Kind::kFailed:
          failed.push_back(shown + ": " + got.text);
          break;
        case Fetched::Kind::kStopped:
          stopped = true;
          break;
      }
      if (stopped) {
        break;
      }
    }
  } catch (const RuntimeError& e) {
    failed.push_back(std::string(e.what()) + " (" + e.file() + ")");
  }
  try {
    UpdateMarks(dos, key, results);
  } catch (const std::runtime_error& e) {
    failed.push_back(std::string("marks not updated: ") + e.what());
  }
  if (stopped) {
    return {FilesFetched::Kind::kStopped, "files not fetched"};
  }
  std::vector<std::string> parts;
  if (!came.empty()) {
    parts.push_back(Files(came.size()) + " fetched, " + BytesIn(bytes, took) + ": " +
                    Joined(came, ", "));
  }
  if (!missing.empty()) {
    parts.push_back(Joined(missing, ", ") + " not on the board, asked again next call");
  }
  if (!dropped.empty()) {
    parts.push_back(Joined(dropped, ", ") + " not on the board, mark dropped");
  }
  if (!failed.empty()) {
    parts.push_back(Files(failed.size()) + " not fetched (" + Joined(failed, "; ") +
                    "), asked again next call");
  }
  return {failed.empty() ? FilesFetched::Kind::kDone : FilesFetched::Kind::kFailed,
          Joined(parts, "; ")};
}

}  // namespace twk

namespace twk {

FilesFetched TakeRequestedFiles(Dos& dos, const std::string& key, const std::string& packet) {
  std::vector<MarkedFile> asked;
  std::vector<std::string> members;
  try {
    asked = MarkedFiles(dos, key);
    std::erase_if(asked, [](const MarkedFile& m) { return !m.requested; });
    if (asked.empty()) {
      return {};
    }
    members = MemberNames(dos, packet);
  } catch (const std::exception& e) {
    return {FilesFetched::Kind::kFailed,
            std::string("requested files not looked for: ") + e.what()};
  }
  std::vector<std::pair<MarkedFile, Fetched::Kind>> results;
  std::vector<std::string> came, missing, dropped;
  for (const MarkedFile& mark : asked) {
    bool held = std::any_of(members.begin(), members.end(), [&](const std::string& member) {
      return SameFolded(member, mark.name);
    });
    results.emplace_back(mark, held ? Fetched::Kind::kCame : Fetched::Kind::kNotThere);
    (held ? came : mark.missed + 1 >= 2 ? dropped : missing).push_back(Printable(mark.name));
  }
  std::vector<std::string> parts;
  try {
    UpdateMarks(dos, key, results);
  } catch (const std::runtime_error& e) {
    parts.push_back(std::string("marks not updated: ") + e.what());
  }
  if (!came.empty()) {
    parts.insert(parts.begin(), Files(came.size()) + " came in the packet: " + Joined(came, ", "));
  }
  if (!missing.empty()) {
    parts.push_back(Joined(missing, ", ") + " not in the packet, looked for next call");
  }
  if (!dropped.empty()) {
    parts.push_back(Joined(dropped, ", ") + " not on the board, mark dropped");
  }
  return {FilesFetched::Kind::kDone, Joined(parts, "; ")};
}

}  // namespace twk
