// SPDX-License-Identifier: MIT
#pragma once
// The PC the programs were written for: video memory, the runtime's console, the keyboard and the
// DOS files of one working directory. One object, passed down to every screen and routine.

#include <string>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace twk {

struct Pc {
  Pc(Backend& backend, std::string directory)
      : keyboard(backend, video), dos(std::move(directory)), backend_(backend) {
    video.SetOnChange([this, &backend] { backend.Changed(video); });
    dos.SetOnPoll([this, &backend] { backend.Changed(video); });
  }
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Hands the terminal to another program until it ends (Backend::RunProgram).
  int RunProgram(const std::vector<std::string>& argv) { return backend_.RunProgram(argv); }

  Video video;
  Console console{video};
  Keyboard keyboard;
  Dos dos;

 private:
  Backend& backend_;
};

}  // namespace twk
