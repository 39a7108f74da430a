// SPDX-License-Identifier: MIT
#pragma once
// Every line the import's status window shows, in order, however far the window scrolls.

#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "tests/support/screen_text.h"

namespace twk::test {

// Keeps every line the status window shows (its last row, as each line is written).
class StatusLog : public HeadlessBackend {
 public:
  void Changed(const Video& video) override {
    std::string row = TextAt(video, 20, 44, 26);
    row.erase(row.find_last_not_of(' ') + 1);
    if (!lines_.empty() && row.rfind(lines_.back(), 0) == 0 && !lines_.back().empty()) {
      lines_.back() = row;  // the same line, written further
    } else if (lines_.empty() || row != lines_.back()) {
      lines_.push_back(row);
    }
  }
  // The lines that are not empty, each ended by "\n".
  std::string Text() const {
    std::string text;
    for (const std::string& line : lines_) {
      if (!line.empty()) {
        text += line + "\n";
      }
    }
    return text;
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace twk::test
