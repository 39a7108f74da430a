// SPDX-License-Identifier: MIT
#pragma once
// Runs a piece of a test as an unprivileged user, for files that root could read anyway.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace twk::test {

inline constexpr uid_t kNobody = 65534;

// Hands the directory and everything in it to `nobody`, so that only the modes set afterwards
// keep that user out.
inline void GiveToNobody(const std::string& directory) {
  if (geteuid() != 0) {
    return;
  }
  namespace fs = std::filesystem;
  chown(directory.c_str(), kNobody, kNobody);
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    lchown(entry.path().c_str(), kNobody, kNobody);
  }
}

// Runs `work` as `nobody` in a child process (directly when the tests are unprivileged already)
// and answers the text it returned, or "exception: " and the message of one it threw; nothing
// when the child could not drop its privileges or died.
inline std::optional<std::string> AsNobody(const std::function<std::string()>& work) {
  if (geteuid() != 0) {
    return work();
  }
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    return std::nullopt;
  }
  pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      _exit(2);
    }
    std::string out;
    try {
      out = work();
    } catch (const std::exception& e) {
      out = std::string("exception: ") + e.what();
    }
    ssize_t written = write(pipe_fds[1], out.data(), out.size());
    _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 4);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return out;
}

}  // namespace twk::test
