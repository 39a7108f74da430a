// SPDX-License-Identifier: MIT
#include "platform/headless/scratch_dir.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace twk::test {

namespace fs = std::filesystem;

// Gives a run its own directory under the system's temporary path, with helpers to fill and
// inspect it by plain file names. The constructor creates it under a unique name, the helpers
// build their paths from that name, and the destructor deletes the tree. Failures to create, write
// or open throw, while those during removal are dropped.
ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "twk-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory");
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Files a test made read-only must still go.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this one test covers both the open and
  // the write.
  if (!out) {
    throw std::runtime_error("cannot write " + std::string(name));
  }
}

std::string ScratchDir::Read(std::string_view name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + std::string(name));
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ScratchDir::Exists(std::string_view name) const {
  return fs::exists(PathOf(name));
}

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting makes the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace twk::test
