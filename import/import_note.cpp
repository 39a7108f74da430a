// SPDX-License-Identifier: MIT
#include "import/import_note.h"

#include <cinttypes>
#include <cstdio>

#include "formats/board_info.h"
#include "formats/system_db.h"
#include "import/kept_members.h"
#include "platform/kept_file.h"
#include "platform/runtime_error.h"

namespace twk {

namespace {

constexpr std::string_view kHeading = "TARNWICK IMPORT NOTE 1";

std::string PrintText(const Fingerprint& print) {
  char text[48];
  std::snprintf(text, sizeof text, "%" PRId64 " %016" PRIx64, print.size, print.digest);
  return text;
}

// "size digest" at the end of a line, after `from`.
std::optional<Fingerprint> ParsePrint(std::string_view text) {
  Fingerprint print;
  char tail = 0;
  if (std::sscanf(std::string(text).c_str(), "%" SCNd64 " %" SCNx64 "%c", &print.size,
                  &print.digest, &tail) != 2) {
    return std::nullopt;
  }
  return print;
}

}  // namespace

std::string ImportNoteName(std::string_view key) {
  return std::string(key) + ".IMP";
}

SafeFile ImportNoteFile(Dos& dos, std::string_view key, const ImportNote& note) {
  SafeFile out = dos.Replace(ImportNoteName(key));
  out.WriteLine(kHeading);
  out.WriteLine("SYSTEM " + PrintText(note.system_file));
  for (const ConsumedInput& input : note.inputs) {
    out.WriteLine("INPUT " + input.name + " " + PrintText(input.print));
  }
  for (const KeptName& kept : note.kept) {
    out.WriteLine("KEEP " + kept.temp + " " + kept.name);
  }
  return out;
}

std::optional<ImportNote> ReadImportNote(Dos& dos, std::string_view name) {
  TextIn in = dos.OpenInput(name);
  if (in.NextLine() != std::string(kHeading)) {
    return std::nullopt;
  }
  ImportNote note;
  auto system = in.NextLine();
  std::optional<Fingerprint> print;
  if (!system || system->rfind("SYSTEM ", 0) != 0 || !(print = ParsePrint(system->substr(7)))) {
    return std::nullopt;
  }
  note.system_file = *print;
  while (auto line = in.NextLine()) {
    if (line->starts_with("KEEP ")) {
      // The temporary name has no blank; the name after it may hold some.
      std::size_t blank = line->find(' ', 5);
      if (blank == std::string::npos || blank == 5 || blank + 1 == line->size()) {
        return std::nullopt;
      }
      note.kept.push_back({line->substr(5, blank - 5), line->substr(blank + 1)});
      continue;
    }
    // The name may hold blanks: the size and digest are the last two words.
    std::size_t last = line->rfind(' ');
    std::size_t blank =
        last == std::string::npos || last < 7 ? std::string::npos : line->rfind(' ', last - 1);
    if (line->rfind("INPUT ", 0) != 0 || blank == std::string::npos || blank <= 6 ||
        !(print = ParsePrint(std::string_view(*line).substr(blank + 1)))) {
      return std::nullopt;
    }
    note.inputs.push_back({line->substr(6, blank - 6), *print, std::nullopt});
  }
  return note;
}

namespace {

std::string FolderOf(Dos& dos, std::string_view key) {
  return dos.directory() + "/" + BoardFolderName(key);
}

// The kept files under their names, the folder's entries on the disk.
void PlaceKept(Dos& dos, std::string_view key, const std::vector<KeptName>& kept) {
  if (kept.empty()) {
    return;
  }
  const std::string folder = FolderOf(dos, key);
  for (const KeptName& file : kept) {
    // A name taken since it was chosen (by a file put there meanwhile) becomes the next one.
    std::string name = file.name;
    for (int n = 2; NameIfFree(folder, file.temp, name, dos.commit_hook()) == Naming::kTaken; ++n) {
      name = NumberedName(file.name, n);
    }
  }
  SyncDirectory(folder);
}

}  // namespace

std::vector<std::string> FinishImport(Dos& dos, std::string_view key, const ImportNote& note) {
  PlaceKept(dos, key, note.kept);
  std::vector<std::string> replaced;
  for (const ConsumedInput& input : note.inputs) {
    if (input.identity && dos.IdentityOf(input.name).value_or(*input.identity) != *input.identity) {
      replaced.push_back(input.name);
      continue;
    }
    dos.DeleteIfPresent(input.name);
  }
  dos.DeleteIfPresent(ImportNoteName(key));
  return replaced;
}

void FinishInterruptedImports(Dos& dos) {
  for (const std::string& name : dos.SearchNames("*.IMP")) {
    std::string key = name.substr(0, name.find('.'));
    std::optional<ImportNote> note;
    try {
      note = ReadImportNote(dos, name);
    } catch (const RuntimeError&) {
      continue;  // a note that cannot be read is left for the import of its system to report
    }
    if (!note) {
      continue;  // not a note of this program: not ours to remove
    }
    // What cannot be read cannot be compared: the note stays, and the import of the system
    // reports the file, until a run can read it.
    std::optional<Fingerprint> system_file;
    std::vector<ConsumedInput> unchanged;  // the inputs that are still the ones consumed
    try {
      system_file = dos.FingerprintOf(SystemFileName(key));
      for (const ConsumedInput& input : note->inputs) {
        if (dos.FingerprintOf(input.name) == input.print) {
          unchanged.push_back(input);
        }
      }
    } catch (const ReadError&) {
      continue;
    }
    if (system_file == note->system_file) {
      // Only those: the dialer may have called since.
      note->inputs = std::move(unchanged);
      FinishImport(dos, key, *note);
    } else {
      // The system file was never replaced: import afresh.
      for (const KeptName& kept : note->kept) {
        RemoveTemporary(FolderOf(dos, key), kept.temp);
      }
      dos.DeleteIfPresent(name);
    }
  }
}

}  // namespace twk
