// SPDX-License-Identifier: MIT
#pragma once
// The PC the programs were written for: video memory, the runtime's console, the keyboard and the
// DOS files of one working directory. One object, passed down to every screen and routine.

#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace twk {

class ScreenLayer;

struct Pc {
  Pc(Backend& backend, std::string directory)
      : keyboard(backend, video), dos(std::move(directory)), backend_(backend) {
    video.SetRows(backend.Rows());
    video.SetOnChange([this, &backend] { backend.Changed(video); });
    dos.SetOnPoll([this, &backend] { backend.Changed(video); });
    keyboard.SetOnResize([this](int rows) { Redraw(rows); });
  }
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Hands the terminal to another program until it ends (Backend::RunProgram).
  int RunProgram(const std::vector<std::string>& argv) { return backend_.RunProgram(argv); }

  // Sets a video mode of `rows` rows and draws every standing screen layer on it, the first
  // taken first; the cursor and the colour in force stay as they were.
  void Redraw(int rows);
  void Redraw() { Redraw(video.Rows()); }

  Video video;
  Console console{video};
  Keyboard keyboard;
  Dos dos;

 private:
  friend class ScreenLayer;
  Backend& backend_;
  std::vector<const std::function<void()>*> layers_;
};

// A screen that stands while keys are read, and what it draws, over the screens below it, when
// the terminal's size changes: the video mode is set for the new size (a blank screen) and every
// standing layer draws, the first taken first, as each screen was drawn over those below it.
// A screen takes one for as long as it stands; its drawing lays the screen out for the rows the
// video mode has and keeps what the screen shows (the bar, the top line, the typed text).
class ScreenLayer {
 public:
  ScreenLayer(Pc& pc, std::function<void()> draw) : pc_(pc), draw_(std::move(draw)) {
    pc_.layers_.push_back(&draw_);
  }
  ~ScreenLayer() { std::erase(pc_.layers_, &draw_); }
  ScreenLayer(const ScreenLayer&) = delete;
  ScreenLayer& operator=(const ScreenLayer&) = delete;

 private:
  Pc& pc_;
  std::function<void()> draw_;
};

inline void Pc::Redraw(int rows) {
  const Console::Place place = console.Save();
  video.SetRows(rows);
  // A copy: a layer's drawing may not add or end layers, but the list must stand as it is.
  const std::vector<const std::function<void()>*> layers = layers_;
  for (const std::function<void()>* draw : layers) {
    (*draw)();
  }
  console.Restore(place);
}

}  // namespace twk
