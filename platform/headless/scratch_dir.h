// SPDX-License-Identifier: MIT
#pragma once
// A fresh, empty working directory for one run (a test, a benchmark, a fuzz input, a screenshot),
// removed with everything in it afterwards.

#include <string>
#include <string_view>
#include <vector>

namespace twk::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // The names in the directory, sorted, hidden ones included.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace twk::test
