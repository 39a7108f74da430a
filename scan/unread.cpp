// SPDX-License-Identifier: MIT
// The read marks of the packet boards, kept for the run and written when a list is left.

#include "formats/read_marks.h"
#include "platform/runtime_error.h"
#include "scan/viewer.h"

namespace twk {

ReadMarks* MarksOf(Viewer& viewer, const SystemEntry& entry) {
  if (!entry.board) {
    return nullptr;
  }
  const std::string key = SystemKey(entry);
  auto found = viewer.read_marks.find(key);
  if (found == viewer.read_marks.end()) {
    ReadMarks marks;
    try {
      marks = LoadReadMarks(viewer.pc.dos, key);
    } catch (const RuntimeError&) {
      // Marks that cannot be read count as none: every message shows as unread.
    }
    found = viewer.read_marks.emplace(key, std::move(marks)).first;
  }
  return &found->second;
}

std::int64_t UnreadCount(Viewer& viewer, const SystemEntry& entry) {
  const ReadMarks* marks = MarksOf(viewer, entry);
  return marks == nullptr ? 0 : entry.messages - marks->ReadAmong(entry.messages);
}

void SaveMarks(Viewer& viewer, bool at_end) {
  for (auto& [key, marks] : viewer.read_marks) {
    if (!marks.changed()) {
      continue;
    }
    try {
      SaveReadMarks(viewer.pc.dos, key, marks);
    } catch (const RuntimeError& e) {
      std::string said = ReadMarksName(key) + ": " + e.what() + ", read marks not kept";
      if (at_end) {
        viewer.notes.push_back(said);
      } else {
        ShowStatusLine(viewer, said);
      }
      marks.Saved();  // said once; the next change tries again
    }
  }
}

}  // namespace twk
