// SPDX-License-Identifier: MIT
#pragma once
// A limit on the size of the files the test process writes, for as long as the object lives:
// writes beyond it fail as they do on a full disk ("Disk full"), for root too. SIGXFSZ is ignored
// meanwhile, so a write past the limit fails instead of ending the test.

#include <sys/resource.h>

#include <csignal>

namespace twk::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_limit_ {};
  void (*old_handler_)(int) = nullptr;
};

}  // namespace twk::test
