// SPDX-License-Identifier: MIT
// Start-up of the System Manager: the banner, the existence tests with their error line, the
// main screen, the loading of the dialing directory and the main key loop.

#include <string>

#include "formats/config_files.h"
#include "lib/banner.h"
#include "lib/dosfile.h"
#include "lib/screen.h"
#include "platform/runtime_error.h"
#include "platform/version.h"
#include "setup/setup_state.h"

namespace twk {

namespace {

constexpr int kMissingFileStatus = 1;

// The error line for a configuration file that is missing or cannot be read, on row 9 below the
// banner; the screen stays. A file that is there but unreadable is named by its cause.
[[noreturn]] void MissingFile(Pc& pc, std::string_view upper_name, std::string_view cause) {
  Console& console = pc.console;
  for (int i = 0; i < 3; ++i) {
    console.LineEnd();
  }
  using namespace color;
  console.Color(kLightGreen + kBlinking, kBlack);
  console.Print("ERROR");
  console.Color(kLightRed, kBlack);
  console.Print(" - " + std::string(cause) + " ");
  console.Color(kLightGreen, kBlack);
  console.Print(" it is ");
  console.Color(kLightRed, kBlack);
  console.PrintLine(upper_name);
  console.Color(kLightGray, kBlack);
  console.LineEnd();
  console.LineEnd();
  throw EndProgram{kMissingFileStatus};
}

// Both configuration files must be there and readable before anything is shown.
void CheckConfigurationFile(Pc& pc, const char* name, std::string_view upper_name) {
  FileState state = pc.dos.Examine(name);
  if (state.kind == FileState::kAbsent) {
    MissingFile(pc, upper_name, "File not Found");
  }
  if (state.kind == FileState::kUnreadable) {
    MissingFile(pc, upper_name, MessageOf(state.cause));
  }
  pc.dos.RemoveStaleTemporariesBeside(name);
}

void LoadDirectory(Setup& setup) {
  std::vector<DirectoryEntry> entries = ReadDialingDirectory(setup.pc.dos);
  std::size_t shown = 0;
  while (shown < entries.size() && shown < setup.slots.size() &&
         !ReadsBackEmpty(entries[shown].name)) {
    setup.slots[shown] = std::move(entries[shown]);
    ++shown;
  }
  for (std::size_t i = shown; i < entries.size(); ++i) {
    if (!ReadsBackEmpty(entries[i].name)) {
      setup.hidden.push_back(std::move(entries[i]));
    }
  }
}

// Entries the directory cannot show are never lost unseen: below the window the main screen
// says that the file holds them and that a saved change keeps them.
void ShowHiddenNotice(Setup& setup) {
  if (setup.hidden.empty()) {
    return;
  }
  Console& console = setup.pc.console;
  console.Color(kValueColor);
  console.Locate(22, 7);
  std::size_t count = setup.hidden.size();
  console.Print("TWK.DT2 holds " + std::to_string(count) +
                (count == 1 ? " entry not shown here; a change keeps it"
                            : " entries not shown here; a change keeps them"));
}

// When twk.dt1 cannot be read or written, the program ends with the error, as every failing
// file operation ends it; the directory changes confirmed before are written first, as Esc
// would have written them, so that they are not lost with it, and the user is told so.
void OpenUserParameters(Setup& setup) {
  try {
    RunUserParameters(setup);
  } catch (const RuntimeError&) {
    if (setup.modified) {
      SaveDirectory(setup);
      if (setup.notes != nullptr) {
        setup.notes->push_back("the changes to the dialing directory were saved in twk.dt2 first");
      }
    }
    throw;
  }
}

constexpr KeyHelp kMainKeys[] = {{"A", "add an entry"},
                                 {"E", "edit an entry by its number"},
                                 {"D", "delete an entry by its number"},
                                 {"C", "the user parameters"},
                                 {"PgDn, PgUp", "the next or the previous page"},
                                 {"?, F1", "these keys"},
                                 {"Esc", "save the directory and end"}};

[[noreturn]] void MainKeyLoop(Setup& setup) {
  for (;;) {
    PcKey key = setup.pc.keyboard.WaitKey();
    if (IsHelpKey(key)) {
      ShowSetupKeys(setup.pc, kMainKeys);
      continue;
    }
    if (key.IsExtended()) {
      if (key.scan == key::kPgUp) {
        PreviousPage(setup);
      } else if (key.scan == key::kPgDn) {
        NextPage(setup);
      }
      continue;
    }
    switch (key.ch) {
      case key::kEsc:
        SaveAndExit(setup);
      case 'D':
      case 'd':
        DeleteEntry(setup);
        break;
      case 'A':
      case 'a':
        AddEntry(setup);
        break;
      case 'E':
      case 'e':
        EditEntry(setup);
        break;
      case 'C':
      case 'c':
        OpenUserParameters(setup);
        DrawMainScreen(setup);
        ShowPage(setup);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void ShowSetupKeys(Pc& pc, std::span<const KeyHelp> keys) {
  ShowKeys(pc, keys, {kPromptColor, kValueColor, kLabelColor});
}

void DrawMainScreen(Setup& setup) {
  Pc& pc = setup.pc;
  pc.console.Color(kHelpColor);
  pc.console.Locate(23, 7);
  pc.console.PrintLine("[A]: Add Entry         [D]: Delete Entry          [C]: Change User");
  pc.console.Locate(24, 7);
  pc.console.Print("[PgDn]: Next Page      [PgUp]: Previous Page      [ESC]: Save & Exit");
  DrawWindow(pc, {3, 8, 77, 20}, " Dialing Directory ", kWindowColor);
  pc.console.Color(kLabelColor);
  pc.console.Locate(8, 6);
  pc.console.Print("Entry  Name                         Phone #        Baud Rate    Delay");
  ShowHiddenNotice(setup);
}

int RunSetup(Pc& pc) {
  std::vector<std::string> notes;
  return RunSetup(pc, notes);
}

int RunSetup(Pc& pc, std::vector<std::string>& notes) {
  Setup setup(pc);
  setup.notes = &notes;
  try {
    pc.console.Cls();
    auto banner = [&] {
      DrawBanner(pc, 19, "Tarnwick System Manager -- Version " TWK_VERSION " (Linux)");
    };
    banner();
    ScreenLayer base(pc, banner);  // below every screen after a resize
    // What a process killed half-way through a save left is removed first.
    pc.dos.RemoveStaleTemporaries();
    if (!pc.dos.Examine(kUserParametersFile).Present() ||
        !pc.dos.Examine(kDialingDirectoryFile).Present()) {
      notes.push_back(kFirstStepNote);  // the check below stops at the missing file
    }
    CheckConfigurationFile(pc, kUserParametersFile, "TWK.DT1");
    CheckConfigurationFile(pc, kDialingDirectoryFile, "TWK.DT2");
    DrawMainScreen(setup);
    LoadDirectory(setup);
    ShowHiddenNotice(setup);
    RebuildList(setup);
    ShowPage(setup);
    ScreenLayer main_screen(pc, [&] {
      DrawMainScreen(setup);
      ShowPage(setup);
    });
    MainKeyLoop(setup);
  } catch (const EndProgram& end) {
    return end.status;
  }
  return 0;
}

}  // namespace twk
