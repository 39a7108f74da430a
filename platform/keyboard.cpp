// SPDX-License-Identifier: MIT
#include "platform/keyboard.h"

#include "platform/external_program.h"

namespace twk {

// Feeds the programs keys from a backend through a buffer of one key: KeyWaiting shows the screen
// and fills pending_, while Inkey and WaitKey empty it.
int Backend::RunProgram(const std::vector<std::string>& argv) {
  return RunExternalProgram(argv, false);
}

std::string PcKey::Text() const {
  if (IsExtended()) {
    return std::string(1, '\0') + static_cast<char>(scan);
  }
  return std::string(1, static_cast<char>(ch));
}

std::optional<PcKey> Keyboard::Inkey() {
  if (KeyWaiting(0)) {
    auto k = pending_;
    pending_.reset();
    return k;
  }
  return std::nullopt;
}

PcKey Keyboard::WaitKey() {
  // Even a wait without limit can end with no key, as when the terminal's rows change, so it is
  // started again.
  while (!KeyWaiting(-1)) {
  }
  PcKey k = *pending_;
  pending_.reset();
  return k;
}

bool Keyboard::KeyWaiting(int timeout_ms) {
  if (pending_) {
    return true;
  }
  FollowTerminal();
  backend_.Show(video_);
  pending_ = backend_.ReadKey(timeout_ms);
  // No key may mean that the rows changed during the wait; the new layout is shown before
  // answering.
  if (!pending_ && FollowTerminal()) {
    backend_.Show(video_);
  }
  return pending_.has_value();
}

bool Keyboard::FollowTerminal() {
  const int rows = backend_.Rows();
  if (rows == video_.Rows() || !on_resize_) {
    return false;
  }
  on_resize_(rows);
  return true;
}

}  // namespace twk
