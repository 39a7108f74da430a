// SPDX-License-Identifier: MIT
#include "formats/board_info.h"

#include <algorithm>
#include <charconv>

#include "formats/reply_store.h"
#include "formats/system_db.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"

namespace twk {

namespace {

// Turns what a packet says of its board into a BoardInfo, stores that as lines of text and answers
// questions from it. ReadToReader and ReadDoorId take in the packet's own files. BoardInfoBytes
// and ReadBoardInfo are the two directions of the stored form, so a key or line layout changed in
// one must change in the other. The packet's lines and the stored ones go through the same two
// helpers, ValueOf to split off the key and NumberAndRest to split off a number. BoardInfoKey
// finds the key that the reading and writing functions are given.
constexpr std::string_view kHeading = "TARNWICK BOARD 1";
constexpr std::size_t kLineKept = 512;

// A conference number of 0 to 65535 at the start of the text, and the text after its blank.
std::optional<std::pair<int, std::string_view>> NumberAndRest(std::string_view text) {
  // "0 E-mail" gives 0 and "E-mail", and "12" alone gives 12 and an empty rest. "70000", "-1" and
  // "12abc" give nothing. Just one blank is taken off after the number; further ones stay in the
  // rest.
  text = TrimmedView(text);
  int number = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || number < 0 || number > 65535 ||
      (end != text.data() + text.size() && *end != ' ')) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(static_cast<std::size_t>(end - text.data()));
  return std::pair{number, rest.empty() ? rest : rest.substr(1)};
}

// The value of a "KEY = value" line (or "KEY value"), when the line's key is `key`.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key) {
  line = TrimmedView(line);
  if (!StartsFolded(line, key)) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(key.size());
  // The key must end here, or "AREA" would also match a line that begins "AREAS". A line of the
  // key alone passes and gives an empty value, which is not the same as no match. The value is a
  // view into the caller's line and lasts no longer than that.
  if (!rest.empty() && rest.front() != ' ' && rest.front() != '=' && rest.front() != '\t') {
    return std::nullopt;
  }
  rest = TrimmedView(rest);
  if (!rest.empty() && rest.front() == '=') {
    rest = TrimmedView(rest.substr(1));
  }
  return rest;
}

// One letter of `flags` is enough, and case counts: "aXP" is in the scan by its "a", while its "P"
// allows private messages and is not the scan's "p".
bool HasFlag(const BoardArea* area, std::string_view flags) {
  return area != nullptr && area->flags.find_first_of(flags) != std::string::npos;
}

}  // namespace

std::string BoardInfoName(std::string_view key) {
  return std::string(key) + ".BRD";
}

std::string BoardFolderName(std::string_view key) {
  return std::string(key) + ".FIL";
}

// The first of several lines for one number wins. The pointer goes into `areas` and does not
// outlive a change of that vector.
const BoardArea* BoardInfo::Area(int number) const {
  auto found = std::find_if(areas.begin(), areas.end(),
                            [&](const BoardArea& area) { return area.number == number; });
  return found == areas.end() ? nullptr : &*found;
}

bool BoardInfo::InScan(int number) const {
  return HasFlag(Area(number), "ap");
}

bool BoardInfo::ReadOnly(int number) const {
  return HasFlag(Area(number), "R");
}

bool BoardInfo::PrivateAllowed(int number) const {
  return Area(number) == nullptr || HasFlag(Area(number), "XP");
}

bool BoardInfo::IsEmail(int number) const {
  if (number != 0) {
    return false;
  }
  std::string name = NameOf(0);
  // Adding 4 to `at`, rather than taking 4 from the size, keeps a name shorter than four
  // characters from wrapping the unsigned size around. "E-mail" matches at 2; an unlisted
  // conference 0 has an empty name and never enters the loop.
  for (std::size_t at = 0; at + 4 <= name.size(); ++at) {
    if (SameFolded(std::string_view(name).substr(at, 4), "mail")) {
      return true;
    }
  }
  return false;
}

bool BoardInfo::TakesChanges() const {
  return qwke || (!control_name.empty() &&
                  std::any_of(control_types.begin(), control_types.end(), [](const auto& type) {
                    return SameFolded(type, "ADD") || SameFolded(type, "DROP");
                  }));
}

bool BoardInfo::IsMystic() const {
  return SameFolded(control_name, "MYSTICQWK");
}

std::string BoardInfo::NameOf(int number) const {
  auto found = std::find_if(conferences.begin(), conferences.end(),
                            [&](const BoardConference& c) { return c.number == number; });
  return found == conferences.end() ? std::string() : found->name;
}

std::vector<BoardArea> ReadToReader(TextIn& in) {
  std::vector<BoardArea> areas;
  while (auto line = in.NextLineStart(kLineKept)) {
    auto value = ValueOf(*line, "AREA");
    auto area = value ? NumberAndRest(*value) : std::nullopt;
    if (area) {
      areas.push_back({area->first, std::string(TrimmedView(area->second))});
    }
  }
  return areas;
}

// A later CONTROLNAME replaces an earlier one, but the types are added to those `info` already
// holds, so a second read into the same `info` doubles them.
void ReadDoorId(TextIn& in, BoardInfo& info) {
  while (auto line = in.NextLineStart(kLineKept)) {
    if (auto name = ValueOf(*line, "CONTROLNAME")) {
      info.control_name = *name;
    } else if (auto type = ValueOf(*line, "CONTROLTYPE"); type && !type->empty()) {
      info.control_types.emplace_back(*type);
    }
  }
}

std::string BoardInfoBytes(const BoardInfo& info) {
  std::string out;
  auto line = [&out](std::string_view text) {
    out += text;
    out += "\r\n";
  };
  line(kHeading);
  line(info.qwke ? "QWKE yes" : "QWKE no");
  if (!info.control_name.empty()) {
    line("CONTROLNAME " + info.control_name);
  }
  for (const std::string& type : info.control_types) {
    line("CONTROLTYPE " + type);
  }
  for (const BoardConference& conference : info.conferences) {
    line("CONFERENCE " + std::to_string(conference.number) + " " + conference.name);
  }
  for (const BoardArea& area : info.areas) {
    line("AREA " + std::to_string(area.number) + " " + area.flags);
  }
  return out;
}

std::optional<BoardInfo> ReadBoardInfo(Dos& dos, std::string_view key) {
  std::string name = BoardInfoName(key);
  if (!dos.Examine(name).Present()) {
    return std::nullopt;
  }
  TextIn in = dos.OpenInput(name);
  // The heading must match exactly. It is read before the loop, so the loop sees just the KEY
  // lines.
  if (in.NextLineStart(kLineKept) != std::string(kHeading)) {
    return std::nullopt;
  }
  BoardInfo info;
  while (auto line = in.NextLine()) {
    if (auto qwke = ValueOf(*line, "QWKE")) {
      info.qwke = *qwke == "yes";
    } else if (auto control = ValueOf(*line, "CONTROLNAME")) {
      info.control_name = *control;
    } else if (auto type = ValueOf(*line, "CONTROLTYPE")) {
      info.control_types.emplace_back(*type);
    } else if (auto conference = ValueOf(*line, "CONFERENCE")) {
      // A line whose number does not parse is dropped alone; the rest of the file still counts.
      if (auto parsed = NumberAndRest(*conference)) {
        info.conferences.push_back({parsed->first, std::string(parsed->second)});
      }
    } else if (auto area = ValueOf(*line, "AREA")) {
      if (auto parsed = NumberAndRest(*area)) {
        info.areas.push_back({parsed->first, std::string(parsed->second)});
      }
    }
  }
  return info;
}

void WriteBoardInfo(Dos& dos, std::string_view key, const BoardInfo& info) {
  SafeFile out = dos.Replace(BoardInfoName(key));
  out.Write(BoardInfoBytes(info));
  out.Commit();
}

namespace {

bool IsSystemFileName(std::string_view name) {
  return EndsFolded(name, SystemFileName(""));
}

}  // namespace

std::string BoardInfoKey(Dos& dos, std::string_view qwk_id) {
  const std::string key = RepliesKey(qwk_id);
  // An empty ID stops here, since the search below would match it to a system file with an empty
  // bbs_id. A file already under the ID's own key also settles the matter, before any system file
  // has to be read.
  if (qwk_id.empty() || dos.Examine(SystemFileName(key)).Present() ||
      dos.Examine(BoardInfoName(key)).Present()) {
    return key;
  }
  for (const std::string& name : dos.ListNames(IsSystemFileName)) {
    try {
      if (SameFolded(ReadSystemFile(dos, name).bbs_id, qwk_id)) {
        // IsSystemFileName let through just names with this ending, so cutting its length off
        // leaves the key.
        return name.substr(0, name.size() - SystemFileName("").size());
      }
    } catch (const RuntimeError&) {
      // A system file that cannot be read is no other board's: the others are looked at.
    }
  }
  return key;
}

}  // namespace twk
