// SPDX-License-Identifier: MIT
#pragma once
// The import run as start-up runs it, with what it tells kept instead of shown.

#include <algorithm>
#include <string>
#include <vector>

#include "import/import.h"
#include "import/import_note.h"
#include "import/import_progress.h"
#include "platform/dos_files.h"
#include "platform/headless/scratch_dir.h"

namespace twk::test {

// A scratch working directory and the DOS calls on it.
struct ImportDir {
  ScratchDir dir;
  Dos dos{dir.path()};
};

// Every waiting set of captures, then every packet, as start-up finds them.
inline RecordedProgress ImportAll(Dos& dos) {
  RecordedProgress progress;
  ImportInputs(dos, progress, FindUserCaptures(dos), FindPackets(dos));
  return progress;
}

// What a start of any program does first with the directory, then the import: a killed run's
// temporaries removed, its interrupted imports settled.
inline RecordedProgress StartAndImport(const std::string& directory, const CommitHook& hook = {}) {
  Dos dos(directory);
  dos.SetCommitHook(hook);
  dos.RemoveStaleTemporaries();
  FinishInterruptedImports(dos);
  return ImportAll(dos);
}

// The lines, each ended by "\n".
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line + "\n";
  }
  return out;
}

// The status lines that are not empty, each ended by "\n".
inline std::string StatusText(const RecordedProgress& progress) {
  std::vector<std::string> lines;
  std::copy_if(progress.status.begin(), progress.status.end(), std::back_inserter(lines),
               [](const std::string& line) { return !line.empty(); });
  return Joined(lines);
}

// The last `count` status lines, oldest first, with empty ones before them where fewer were
// told: what the rows of a window of `count` rows hold after the import.
inline std::vector<std::string> LastStatusLines(const RecordedProgress& progress,
                                                std::size_t count) {
  std::vector<std::string> lines(count > progress.status.size() ? count - progress.status.size()
                                                                : 0);
  lines.insert(
      lines.end(),
      progress.status.end() - static_cast<std::ptrdiff_t>(std::min(count, progress.status.size())),
      progress.status.end());
  return lines;
}

}  // namespace twk::test
