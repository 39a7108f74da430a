// SPDX-License-Identifier: MIT
#pragma once
// What the import tells while it works. The Viewer's import screen shows it (the status window,
// the System box, the two date boxes) and keeps the notes for stderr; a test or a fuzzer passes
// one that records.

#include <string>
#include <string_view>
#include <vector>

namespace twk {

class ImportProgress {
 public:
  // One line of progress: a step, a count, a cause; an empty line ends a group of them.
  virtual void Status(std::string_view line) = 0;
  // The system now imported, by the name it is listed under.
  virtual void System(std::string_view name) = 0;
  // Its last and its latest update, mm-dd-yy each.
  virtual void Dates(std::string_view last_update, std::string_view latest_update) = 0;
  // A line for the user once the import is over, where the status lines alone would leave the
  // user guessing: which inputs stay in place and why.
  virtual void Note(std::string line) = 0;
  // What an imported system brought, once its files are in place, for the user at the end
  // ("HispaMSX BBS: 1,880 new messages, 14,008 new files").
  virtual void Brought(std::string line) = 0;

 protected:
  ~ImportProgress() = default;
};

// Progress kept instead of shown: for tests, fuzzers and benchmarks.
class RecordedProgress final : public ImportProgress {
 public:
  void Status(std::string_view line) override { status.emplace_back(line); }
  void System(std::string_view name) override { systems.emplace_back(name); }
  void Dates(std::string_view, std::string_view) override {}
  void Note(std::string line) override { notes.push_back(std::move(line)); }
  void Brought(std::string line) override { brought.push_back(std::move(line)); }

  std::vector<std::string> status;
  std::vector<std::string> systems;
  std::vector<std::string> notes;
  std::vector<std::string> brought;
};

}  // namespace twk
