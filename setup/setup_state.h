// SPDX-License-Identifier: MIT
#pragma once
// The System Manager: start-up and main screen, the dialing directory editor, the User
// Parameters screen and the field editor every prompt uses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/config_files.h"
#include "lib/field_editor.h"
#include "lib/key_window.h"
#include "lib/screen.h"
#include "platform/pc.h"

namespace twk {

// The System Manager's colours.
inline constexpr ColorPair kWindowColor{color::kLightMagenta, color::kBlack};  // its two windows
inline constexpr ColorPair kPromptColor{color::kLightCyan, color::kBlack};  // prompts, list lines
inline constexpr ColorPair kHelpColor{color::kWhite, color::kBlack};        // the key help rows
inline constexpr ColorPair kLabelColor{color::kLightGreen, color::kBlack};  // headings, labels
inline constexpr ColorPair kValueColor{color::kYellow, color::kBlack};      // values, notices

inline constexpr int kDirectorySlots = 100;

// Everything the System Manager keeps for one run.
struct Setup {
  explicit Setup(Pc& p) : pc(p) {}

  Pc& pc;
  // Slot i of the directory is slots[i - 1]; a slot with an empty name is free.
  std::array<DirectoryEntry, kDirectorySlots> slots{};
  // The display line of each slot, rebuilt by RebuildList.
  std::array<std::string, kDirectorySlots> lines{};
  bool modified = false;  // an Add or a Delete was confirmed
  int page = 1;           // 1-10
  // The entries of twk.dt2 the slots cannot show: those after the 100th, and those after an
  // entry whose name reads back empty (which ends the directory). They are not shown or edited,
  // and a saved change writes them back as they were; the main screen says that they are there.
  std::vector<DirectoryEntry> hidden;
  // Where the lines for stderr go, shown after the terminal is restored (may be null).
  std::vector<std::string>* notes = nullptr;
};

// Runs the System Manager from start-up to Save & Exit; answers the exit status: 0 after Save &
// Exit, 1 when a configuration file is missing. `notes` receives, however the run ends, what the
// user should read once the screen is gone.
int RunSetup(Pc& pc, std::vector<std::string>& notes);
int RunSetup(Pc& pc);

// What --init did, in words for the user.
struct InitOutcome {
  bool created = false;
  std::string message;  // lines, each ended by a line feed
};
// Creates in the working directory a twk.dt1 (owner-only, with empty names and password and the
// dialing time 00:00:00) and an empty twk.dt2; refuses, changing nothing, when either exists.
InitOutcome InitDataDirectory(Dos& dos);

// The key-help rows, the Dialing Directory window, the column header and, for a twk.dt2 that
// holds entries the directory cannot show, its notice.
void DrawMainScreen(Setup& setup);

// Sorts slots 1..count by name (bubble sort, byte by byte) and rebuilds the 100 display lines.
void RebuildList(Setup& setup);
// Shows the current page (wrapping 0 to 10 and 11 to 1) in rows 10-19.
void ShowPage(Setup& setup);
void PreviousPage(Setup& setup);
void NextPage(Setup& setup);
void AddEntry(Setup& setup);
void DeleteEntry(Setup& setup);
// E: the entry of the number typed, in the four fields of Add holding its values; saved as an
// Add is, back in its place by name.
void EditEntry(Setup& setup);
// Writes twk.dt2 whole: the entries in use and the hidden ones, in name order.
void SaveDirectory(Setup& setup);
// Writes twk.dt2 when the directory was changed, clears the screen and ends the program.
[[noreturn]] void SaveAndExit(Setup& setup);

// The User Parameters screen, from the main screen until D or Esc.
void RunUserParameters(Setup& setup);
// The dialing time as stored: "00:00:00" unless it has 8 characters whose three number fields
// (characters 1-2, 4-5, 7-8) are two digits each, hours 00-23, minutes and seconds 00-59; the
// separators (characters 3 and 6) may be any.
std::string CheckedTime(std::string_view time);

// The key window (lib/key_window.h) in the System Manager's colours.
void ShowSetupKeys(Pc& pc, std::span<const KeyHelp> keys);

// The field editor (lib/field_editor.h) with the characters a value of the configuration files
// can hold: the digits only, or text without the comma and the double quote. Nothing when
// cancelled with Esc.
std::optional<std::string> EditField(Pc& pc, std::size_t max_length, bool digits_only, bool masked);
// The same spelt as the rules of a field (lib/field_editor.h).
FieldRules ValueField(std::size_t max_length, bool digits_only, bool masked);
// A prompt window (border 2, in the prompts' colour) and a field typed in it from `column` of
// its row; the window stands, drawn again after a resize, until the field is left.
std::optional<std::string> AskInPrompt(Pc& pc, const Window& window, std::string_view title,
                                       int column, const FieldRules& rules);
// The characters a text value takes: any but the control characters, the comma (which ends a
// value) and the double quote (which starts a quoted one), so that every value reads back as it
// was typed.
bool IsValueKey(std::uint8_t ch);

}  // namespace twk
