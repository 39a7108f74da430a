// SPDX-License-Identifier: MIT
#include "platform/external_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/file_io.h"
#include "platform/runtime_error.h"

namespace twk {

namespace {

// The signals the program's own keys send: while it runs, this process lets them pass.
constexpr int kPassedSignals[] = {SIGINT, SIGQUIT, SIGTSTP};

// Walks the PATH one directory at a time: for "/usr/bin:/bin" the first colon is at 8, so 9
// characters go and "/bin" is left as the last entry. An unset PATH falls back to the two standard
// directories, while a set but empty one has nothing to search. Empty entries are skipped.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) {
      return false;
    }
    rest.remove_prefix(colon + 1);
  }
}

[[noreturn]] void ExecChild(const std::vector<std::string>& argv, bool terminal) {
  // An ignored signal stays ignored across exec, so without this the program would inherit the
  // parent's SIG_IGN and Ctrl-C would not reach it.
  for (int signal_number : kPassedSignals) {
    std::signal(signal_number, SIG_DFL);
  }
  // The blocked-signal mask survives exec too, so it is emptied here.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!terminal) {
    setsid();  // no controlling terminal
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  // execvp finds the end of the arguments by this null pointer. The others point into argv's
  // strings, which stay alive until the exec.
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when execvp failed. _exit skips the exit handlers and stream buffers copied from
  // the parent; the parent reads 127 as "not started".
  _exit(127);
}

}  // namespace

int RunExternalProgram(const std::vector<std::string>& argv, bool terminal) {
  if (argv.empty()) {
    return -1;
  }
  struct sigaction passed {};
  passed.sa_handler = SIG_IGN;
  sigemptyset(&passed.sa_mask);
  struct sigaction old[3]{};
  for (int i = 0; i < 3; ++i) {
    // Ctrl-Z stops this process as well as the program, as a shell's job; the others are the
    // program's alone.
    passed.sa_handler = kPassedSignals[i] == SIGTSTP ? SIG_DFL : SIG_IGN;
    // The dispositions are changed before the fork, so that no key can hit this process between
    // the program's start and the change; the old ones are kept for the restore after the wait.
    sigaction(kPassedSignals[i], &passed, &old[i]);
  }
  pid_t child = fork();
  if (child == 0) {
    ExecChild(argv, terminal);
  }
  int status = 0;
  pid_t waited = -1;
  if (child > 0) {
    // A signal handled here can interrupt the wait, so it is taken up again until the child is
    // reaped.
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  for (int i = 0; i < 3; ++i) {
    sigaction(kPassedSignals[i], &old[i], nullptr);
  }
  // A program that itself exits with 127 is also answered with -1, as the two cases look alike
  // from here.
  if (waited != child || !WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    return -1;
  }
  return WEXITSTATUS(status);
}

std::vector<std::string> EditorCommand(const std::string& path) {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* editor = std::getenv(variable);
    if (editor != nullptr && *editor != '\0') {
      // With EDITOR="vim -f" the shell runs the text `vim -f "$@"`: the fourth element becomes $0
      // and the path $1, so "$@" gives the path as one word, even with spaces in it.
      return {"/bin/sh", "-c", std::string(editor) + " \"$@\"", editor, path};
    }
  }
  return {OnPath("nano") ? "nano" : "vi", path};
}

PrivateTextFile::PrivateTextFile(std::string_view suffix, std::string_view text) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") +
                        "/twk-XXXXXX" + std::string(suffix);
  // mkstemps needs the six X's directly before the suffix, hence the length, and writes the chosen
  // name over them in pattern.
  int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    throw RuntimeError(CauseOfErrno(errno), "a temporary file");
  }
  UniqueFd held(fd);
  path_ = pattern;
  if (!WriteFully(fd, text.data(), text.size(), 0)) {
    // The destructor does not run for an object whose constructor throws, so the file is removed
    // here; unlink may change errno, so it is saved first.
    int error_number = errno;
    unlink(path_.c_str());
    throw RuntimeError(CauseOfErrno(error_number), path_);
  }
}

PrivateTextFile::~PrivateTextFile() {
  if (!keep_) {
    unlink(path_.c_str());
  }
}

std::string PrivateTextFile::Read() const {
  // Opens by name again, as the file may be a new one by now; a symbolic link in its place is
  // refused and gives an empty text.
  UniqueFd fd(open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::string text;
  struct stat st {};
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return text;
  }
  char block[65536];
  for (;;) {
    ssize_t got = ReadFully(fd.get(), block, sizeof block, static_cast<off_t>(text.size()));
    if (got <= 0) {
      return text;
    }
    text.append(block, static_cast<std::size_t>(got));
    // ReadFully comes back short only at the end of the file: 70000 bytes arrive as 65536 and then
    // 4464, which ends the loop.
    if (static_cast<std::size_t>(got) < sizeof block) {
      return text;
    }
  }
}

}  // namespace twk
