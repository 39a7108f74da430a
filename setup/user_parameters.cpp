// SPDX-License-Identifier: MIT
// The User Parameters screen: the four values of twk.dt1 shown (the password masked), changed in
// one pass of four prompts, checked, and written back when one of them changed.

#include <string>

#include "lib/dosfile.h"
#include "lib/screen.h"
#include "platform/val.h"
#include "setup/setup_state.h"

namespace twk {

namespace {

constexpr const char* kNoTime = "00:00:00";
// The values stand from column 41 up to the window's right side at column 59.
constexpr std::size_t kValueWidth = 18;

// A value of twk.dt1 in its place: cut to its field, and shown as it is, bytes 28-31 too.
void ShowValue(Console& console, int row, std::string_view value) {
  console.Locate(row, 41);
  console.PrintGlyphs(value.substr(0, kValueWidth));
}

bool IsTwoDigits(std::string_view text) {
  return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

void ShowParameters(Pc& pc, const UserParameters& current) {
  DrawWindow(pc, {23, 10, 58, 15}, " User Parameters ", kWindowColor);
  Console& console = pc.console;
  console.Color(kLabelColor);
  console.Locate(11, 26);
  console.Print("First Name   :");
  console.Locate(12, 26);
  console.Print("Last Name    :");
  console.Locate(13, 26);
  console.Print("Password     :");
  console.Locate(14, 26);
  console.Print("Dialing Time : ");
  console.Color(kHelpColor);
  console.Locate(23, 13);
  console.PrintLine("[D]: Dialing Directory     [C]: Change User Parameters");
  console.Color(kValueColor);
  ShowValue(console, 11, current.first_name);
  ShowValue(console, 12, current.last_name);
  ShowValue(console, 13, std::string(current.password.size(), '*'));
  ShowValue(console, 14, current.dialing_time);
}

std::optional<std::string> AskParameter(Pc& pc, std::string_view title, std::size_t max_length,
                                        bool masked) {
  std::optional<std::string> typed =
      AskInPrompt(pc, {25, 13, 52, 13}, title, 26, ValueField(max_length, false, masked));
  if (typed) {
    UpperCase(*typed);
  }
  return typed;
}

// One change pass; Esc in any prompt keeps everything as it was.
void ChangePass(Pc& pc, UserParameters& current) {
  UserParameters typed = current;
  std::optional<std::string> first, last, password, time;
  if (!(first = AskParameter(pc, " First Name ", 17, false)) ||
      !(last = AskParameter(pc, " Last Name ", 17, false)) ||
      !(password = AskParameter(pc, " Password ", 15, true)) ||
      !(time = AskParameter(pc, " Time to Begin Dialing ", 8, false))) {
    return;
  }
  typed.first_name = first->empty() ? current.first_name : *first;
  typed.last_name = last->empty() ? current.last_name : *last;
  typed.password = password->empty() ? current.password : *password;
  typed.dialing_time = CheckedTime(*time);
  if (typed == current) {
    return;
  }
  WriteUserParameters(pc.dos, typed);
  current = std::move(typed);
}

}  // namespace

std::string CheckedTime(std::string_view time) {
  // Each number field is two digits: the dialer reads the time as eight characters.
  if (time.size() != 8 || !IsTwoDigits(time.substr(0, 2)) || !IsTwoDigits(time.substr(3, 2)) ||
      !IsTwoDigits(time.substr(6, 2))) {
    return kNoTime;
  }
  double hours = Val(time.substr(0, 2));
  double minutes = Val(time.substr(3, 2));
  double seconds = Val(time.substr(6, 2));
  if (hours > 23 || minutes > 59 || seconds > 59) {
    return kNoTime;
  }
  return std::string(time);
}

void RunUserParameters(Setup& setup) {
  Pc& pc = setup.pc;
  ClearRows(pc, 6, 24, 2);
  UserParameters current = ReadUserParameters(pc.dos);
  // Over the main screen's directory after a resize, as when the screen was opened.
  ScreenLayer layer(pc, [&] {
    ClearRows(pc, 6, 24, 2);
    ShowParameters(pc, current);
  });
  for (;;) {
    ShowParameters(pc, current);
    for (;;) {
      PcKey key = pc.keyboard.WaitKey();
      if (IsHelpKey(key)) {
        static constexpr KeyHelp kKeys[] = {{"C", "change the four parameters"},
                                            {"D, Esc", "back to the dialing directory"},
                                            {"?, F1", "these keys"}};
        ShowSetupKeys(pc, kKeys);
        continue;
      }
      if (key.IsExtended()) {
        continue;
      }
      if (key.ch == key::kEsc || key.ch == 'D' || key.ch == 'd') {
        return;
      }
      if (key.ch == 'C' || key.ch == 'c') {
        break;
      }
    }
    ChangePass(pc, current);
  }
}

}  // namespace twk
