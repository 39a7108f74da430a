// SPDX-License-Identifier: MIT
// The dialing directory editor: the sorted table of 100 slots, its display lines and pages, Add,
// Delete and Save & Exit.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lib/dosfile.h"
#include "lib/field_editor.h"
#include "lib/screen.h"
#include "platform/runtime_error.h"
#include "platform/text_field.h"
#include "platform/val.h"
#include "setup/setup_state.h"

namespace twk {

namespace {

constexpr int kDirectoryPages = 10;
constexpr int kFirstListRow = 10;
constexpr int kListColumn = 6;
// Columns 6-77: the inside of the window from the Entry column on. A shorter line is padded to
// this width, so it leaves no tail of the one it replaces; a longer one (a delay from the file
// longer than its column) is written whole, as direct video writes run on.
constexpr std::size_t kListWidth = 72;
const int kListAttribute = AttributeOf(kPromptColor.foreground, kPromptColor.background);
const int kFrameAttribute = AttributeOf(kWindowColor.foreground, kWindowColor.background);
const int kScreenAttribute = AttributeOf(color::kLightGray, color::kBlack);

// A slot is in use while its name reads back as a name: a name of blanks is no name.
int CountInUse(const Setup& setup) {
  for (int i = 0; i < kDirectorySlots; ++i) {
    if (ReadsBackEmpty(setup.slots[static_cast<std::size_t>(i)].name)) {
      return i;
    }
  }
  return kDirectorySlots;
}

// The window's sides next to the page rows, as the main screen drew them: a long line of the
// page shown before may have run over the right side and on into the next row's left side.
void RestoreWindowSides(Pc& pc) {
  for (int row = kFirstListRow; row <= kFirstListRow + 10; ++row) {
    WriteAt(pc, " ", row, 1, kScreenAttribute);
    WriteAt(pc, "\xBA   ", row, 2, kFrameAttribute);
    WriteAt(pc, "\xBA", row, 78, kFrameAttribute);
    WriteAt(pc, "  ", row, 79, kScreenAttribute);
  }
}

std::string SlotNumber(int slot) {
  std::string number = std::to_string(slot);
  Trim(number, 3);
  return slot < 10 ? "0" + number : number;
}

constexpr Window kEntryPrompt{27, 13, 54, 13};

std::optional<std::string> AskEntryField(Pc& pc, std::string_view title, std::size_t max_length,
                                         bool digits_only, std::string_view initial) {
  FieldRules rules = ValueField(max_length, digits_only, false);
  rules.initial = initial;
  return AskInPrompt(pc, kEntryPrompt, title, 28, rules);
}

// A telephone number keeps its 25 characters; an address on the internet may be longer.
bool FitsPhoneField(std::string_view text) {
  return text.size() <= kTelephoneLength || !IsTelephoneNumber(text);
}

// The phone-number field: an address of up to 128 characters scrolls within the prompt's
// columns 28-54, the file keeping the whole value.
std::optional<std::string> AskPhoneNumber(Pc& pc, std::string_view initial) {
  return AskInPrompt(pc, kEntryPrompt, " Number ", 28,
                     FieldRules{kAddressLength, IsValueKey, false, 27, FitsPhoneField, initial});
}

// The delay as its field holds it: the digits of its numeric text.
std::string DelayText(float delay) {
  return Trimmed(SingleNumericText(delay));
}

// The four prompts of Add, each holding the value of `start` to begin with (a new entry's are
// empty); nothing after Esc in any of them. A field left as it began keeps the value whole, as
// the file holds it.
std::optional<DirectoryEntry> AskEntry(Pc& pc, const DirectoryEntry& start) {
  const std::string start_delay = start.name.empty() ? "" : DelayText(start.delay);
  std::optional<std::string> name, phone, baud, delay;
  if (!(name = AskEntryField(pc, " Name ", 25, false, start.name)) ||
      !(phone = AskPhoneNumber(pc, start.phone)) ||
      !(baud = AskEntryField(pc, " Baud Rate ", 4, true, start.baud)) ||
      !(delay = AskEntryField(pc, " Delay in Seconds ", 2, true, start_delay))) {
    return std::nullopt;
  }
  auto kept = [](std::string& typed, const std::string& was, std::size_t length) {
    return typed == std::string_view(was).substr(0, length) ? was : std::move(typed);
  };
  DirectoryEntry entry;
  entry.name = kept(*name, start.name, 25);
  entry.phone = kept(*phone, start.phone, kAddressLength);
  entry.baud = kept(*baud, start.baud, 4);
  entry.delay = *delay == start_delay.substr(0, 2) ? start.delay : ToSingle(Val(*delay));
  return entry;
}

// Slot n (from 1) taken out of the directory, the slots after it moving up one.
void RemoveSlot(Setup& setup, std::size_t n) {
  for (std::size_t i = n; i < kDirectorySlots; ++i) {
    setup.slots[i - 1] = setup.slots[i];
  }
  DirectoryEntry& last = setup.slots[kDirectorySlots - 1];
  last.name.clear();
  last.phone.clear();
  last.baud.clear();  // its delay stays as it was
}

}  // namespace

void RebuildList(Setup& setup) {
  int count = CountInUse(setup);
  for (int pass = 1; pass < count; ++pass) {
    for (int j = 0; j + 1 < count; ++j) {
      auto& a = setup.slots[static_cast<std::size_t>(j)];
      auto& b = setup.slots[static_cast<std::size_t>(j + 1)];
      if (b.name < a.name) {  // byte by byte; equal names stay in place
        std::swap(a, b);
      }
    }
  }
  count = CountInUse(setup);
  for (int i = 1; i <= kDirectorySlots; ++i) {
    std::string& line = setup.lines[static_cast<std::size_t>(i - 1)];
    line = SlotNumber(i);
    if (i <= count) {
      const DirectoryEntry& entry = setup.slots[static_cast<std::size_t>(i - 1)];
      line += "     ";
      line += Fixed(entry.name, 28);
      line += Fixed(entry.phone, 20);
      line += Fixed(entry.baud, 10);
      std::string delay = SingleNumericText(entry.delay);
      line += delay.substr(0, delay.size() - 1);
    } else {
      line += std::string(68, ' ');
    }
  }
}

void ShowPage(Setup& setup) {
  if (setup.page > kDirectoryPages) {
    setup.page = 1;
  }
  if (setup.page < 1) {
    setup.page = kDirectoryPages;
  }
  Pc& pc = setup.pc;
  // WriteAt brings its own attribute; the colour is set for what follows: it stays in force, and
  // the prompts of Add and Delete echo what is typed in it.
  pc.console.Color(kPromptColor);
  RestoreWindowSides(pc);
  for (int row = kFirstListRow; row < kFirstListRow + 10; ++row) {
    std::size_t slot = static_cast<std::size_t>((setup.page - 1) * 10 + (row - kFirstListRow));
    std::string line = setup.lines[slot];
    if (line.size() < kListWidth) {
      line.resize(kListWidth, ' ');
    }
    WriteAt(pc, line, row, kListColumn, kListAttribute);
  }
}

void PreviousPage(Setup& setup) {
  --setup.page;
  ShowPage(setup);
}

void NextPage(Setup& setup) {
  ++setup.page;
  ShowPage(setup);
}

void DeleteEntry(Setup& setup) {
  Pc& pc = setup.pc;
  std::optional<std::string> typed =
      AskInPrompt(pc, {30, 13, 50, 13}, " Entry to Delete ", 39, ValueField(3, true, false));
  if (!typed) {
    ShowPage(setup);
    return;
  }
  double n = Val(*typed);
  if (n < 1 || n > kDirectorySlots) {
    ShowPage(setup);
    return;
  }
  setup.modified = true;
  RemoveSlot(setup, static_cast<std::size_t>(n));
  RebuildList(setup);
  ShowPage(setup);
}

void EditEntry(Setup& setup) {
  Pc& pc = setup.pc;
  std::optional<std::string> typed =
      AskInPrompt(pc, {30, 13, 50, 13}, " Entry to Edit ", 39, ValueField(3, true, false));
  const double n = typed ? Val(*typed) : 0;
  if (n < 1 || n > CountInUse(setup)) {
    ShowPage(setup);  // Esc, or no entry of that number: nothing changes
    return;
  }
  const auto slot = static_cast<std::size_t>(n);
  std::optional<DirectoryEntry> edited = AskEntry(pc, setup.slots[slot - 1]);
  if (edited && *edited != setup.slots[slot - 1]) {
    setup.modified = true;
    if (ReadsBackEmpty(edited->name)) {
      // An entry without a name is none: it leaves the directory as a deleted one does, and the
      // entries after it stay.
      RemoveSlot(setup, slot);
    } else {
      setup.slots[slot - 1] = std::move(*edited);
    }
    RebuildList(setup);
  }
  ShowPage(setup);
}

void AddEntry(Setup& setup) {
  Pc& pc = setup.pc;
  int free_slot = CountInUse(setup);
  if (free_slot == kDirectorySlots) {
    ShowPage(setup);
    return;
  }
  std::optional<DirectoryEntry> entry = AskEntry(pc, {});
  if (!entry) {
    ShowPage(setup);
    return;
  }
  setup.modified = true;
  setup.slots[static_cast<std::size_t>(free_slot)] = std::move(*entry);
  RebuildList(setup);
  ShowPage(setup);
}

void SaveDirectory(Setup& setup) {
  std::vector<DirectoryEntry> entries(setup.slots.begin(), setup.slots.begin() + CountInUse(setup));
  entries.insert(entries.end(), setup.hidden.begin(), setup.hidden.end());
  // The whole file in name order, byte by byte; of equal names the shown entry comes first.
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  WriteDialingDirectory(setup.pc.dos, entries);
}

void SaveAndExit(Setup& setup) {
  if (setup.modified) {
    SaveDirectory(setup);
  }
  setup.pc.console.Cls();
  throw EndProgram{0};
}

}  // namespace twk
