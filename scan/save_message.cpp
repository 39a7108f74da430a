// SPDX-License-Identifier: MIT
// "S" in the reader: the message kept as a text file of the user's, in UTF-8.

#include <optional>

#include "formats/lead_lines.h"
#include "lib/field_editor.h"
#include "lib/screen.h"
#include "platform/cp437.h"
#include "platform/new_file.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"
#include "scan/viewer.h"

namespace twk {

namespace {

// The file that names the folder, one line, in the working directory.
constexpr std::string_view kSaveFolderFile = "twk.sav";
constexpr std::string_view kDefaultFolder = "saved";
constexpr Window kPromptWindow{12, 15, 67, 15};
constexpr std::size_t kFolderLength = 32;
constexpr std::size_t kSubjectLength = 40;  // of the subject in the file's name

// The folder the user named, if they have.
std::optional<std::string> NamedFolder(Dos& dos) {
  if (!dos.Examine(kSaveFolderFile).Present()) {
    return std::nullopt;
  }
  std::string folder(TrimmedView(dos.OpenInput(kSaveFolderFile).ReadLine()));
  return folder.empty() ? std::nullopt : std::optional(folder);
}

// Asks for the folder over the reader, which comes back as it was; nothing after Esc.
std::optional<std::string> AskFolder(Pc& pc) {
  const ScreenSnapshot saved(pc);
  DrawWindow(pc, kPromptWindow, "", kFrameColor);
  pc.console.Color(kEmphasisColor);
  pc.console.Locate(kPromptWindow.top, kPromptWindow.left + 1);
  pc.console.Print("Save in (Enter: saved):");
  pc.console.Color(kTextColor);
  pc.console.Locate(kPromptWindow.top, kPromptWindow.left + 25);
  std::optional<std::string> typed = EditField(pc, kFolderLength, IsTextKey, false);
  saved.Restore();
  if (typed) {
    std::string folder(TrimmedView(*typed));
    return folder.empty() ? std::string(kDefaultFolder) : folder;
  }
  return std::nullopt;
}

// The folder's path: as named where it begins with "/", else in the working directory.
std::string FolderPath(const Dos& dos, const std::string& folder) {
  return folder.starts_with('/') ? folder : dos.directory() + "/" + folder;
}

// The name of the file without its extension: the system key, the number and the subject, with
// each run of characters other than letters and digits written "_".
std::string FileStem(std::string_view key, std::string_view number, std::string_view subject) {
  std::string stem = std::string(key) + "-" + std::string(number);
  std::string cleaned;
  for (char c : subject) {
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (kept) {
      cleaned += c;
    } else if (!cleaned.empty() && cleaned.back() != '_') {
      cleaned += '_';
    }
  }
  cleaned = cleaned.substr(0, kSubjectLength);
  while (!cleaned.empty() && cleaned.back() == '_') {
    cleaned.pop_back();
  }
  for (char& c : stem) {
    if (c == '/' || c == '.') {
      c = '_';
    }
  }
  return cleaned.empty() ? stem : stem + "-" + cleaned;
}

// The message as the file holds it: the system's name and the number, an empty line, then the
// reader's lines without their end blanks, in UTF-8.
std::string FileText(std::string_view system, std::string_view number,
                     std::span<const std::string> lines) {
  std::string text = Cp437ToUtf8(std::string(system) + " Message #" + std::string(number)) + "\n\n";
  for (const std::string& line : lines) {
    std::string_view shown = line;
    shown = shown.substr(0, shown.find_last_not_of(' ') + 1);
    text += Cp437ToUtf8(shown) + "\n";
  }
  return text;
}

}  // namespace

void SaveMessage(Viewer& viewer, const MessageRecord& message, std::span<const std::string> lines) {
  Pc& pc = viewer.pc;
  std::optional<std::string> folder;
  try {
    folder = NamedFolder(pc.dos);
    if (!folder) {
      folder = AskFolder(pc);
      if (!folder) {
        return;
      }
      SafeFile named = pc.dos.Replace(kSaveFolderFile);
      named.WriteLine(*folder);
      named.Commit();
    }
    std::span<const std::string> text = lines.subspan(std::min<std::size_t>(3, lines.size()));
    const ReadLead lead = ReadLeadLines(text, message);
    std::string_view number = TrimmedView(message.number);
    const SystemEntry& system = CurrentSystem(viewer);
    std::string name =
        WriteNewFile(FolderPath(pc.dos, *folder), FileStem(SystemKey(system), number, lead.subject),
                     ".txt", FileText(system.name, number, lines));
    ShowStatusLine(viewer, "Saved as " + *folder + "/" + name);
  } catch (const RuntimeError& e) {
    // The folder as the user named it says more than a long path would.
    ShowStatusLine(viewer, (folder ? *folder : e.file()) + ": " + e.what() + ", message not saved");
  }
}

}  // namespace twk
