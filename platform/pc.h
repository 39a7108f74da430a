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
      : keyboard(backend, video), dos(std::move(directory)) {
    video.SetOnChange([this, &backend] { backend.Changed(video); });
    dos.SetOnPoll([this, &backend] { backend.Changed(video); });
  }
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Video video;
  Console console{video};
  Keyboard keyboard;
  Dos dos;
};

}  // namespace twk
