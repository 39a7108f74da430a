// SPDX-License-Identifier: MIT
#include "platform/terminal/program_shell.h"

#include <langinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/directory_lock.h"
#include "platform/heap.h"
#include "platform/runtime_error.h"
#include "platform/terminal/terminal.h"
#include "platform/version.h"

namespace twk {

namespace {

// A text of the programs (code page 437: a board's name, a message's subject) in the terminal's
// characters: UTF-8, or ASCII where the locale has no other.
std::string TerminalText(std::string_view cp437) {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? Cp437ToUtf8(cp437)
                                                         : Cp437ToAsciiText(cp437);
}

void PrintNotes(const ProgramInfo& info, const std::vector<std::string>& notes) {
  for (const std::string& note : notes) {
    std::fprintf(stderr, "%s: %s\n", info.name, TerminalText(note).c_str());
  }
}

// getcwd fills the buffer in place and fails when the path and its terminator need more than 4096
// bytes. After a failure the string still holds the buffer, so callers must stop on false.
bool WorkingDirectory(const ProgramInfo& info, std::string& directory) {
  directory.assign(4096, '\0');
  if (getcwd(directory.data(), directory.size()) == nullptr) {
    std::fprintf(stderr, "%s: cannot read the working directory\n", info.name);
    return false;
  }
  // Cuts the string at the terminator, so that paths built from it carry no trailing null bytes.
  directory.resize(std::strlen(directory.c_str()));
  return true;
}

// Takes the program's lock on the directory before anything is read or written; false, after
// one line, when another copy of the program holds it or the lock file's name is taken by
// something else.
bool LockDirectory(const ProgramInfo& info, const std::string& directory,
                   std::optional<DirectoryLock>& lock) {
  // A program without a lock name passes with the optional left empty.
  if (info.lock_name == nullptr) {
    return true;
  }
  // The lock is built in the caller's optional, so it lasts as long as the caller's scope and not
  // just this call.
  lock.emplace(directory, info.lock_name);
  if (lock->outcome() == DirectoryLock::Outcome::kBusy) {
    std::fprintf(stderr, "Another %s is running in this directory\n", info.name);
    return false;
  }
  if (lock->outcome() == DirectoryLock::Outcome::kRefused) {
    std::fprintf(stderr, "%s: %s %s: remove it to start %s here\n", info.name, info.lock_name,
                 lock->refusal().c_str(), info.name);
    return false;
  }
  return true;
}

}  // namespace

int RunInTerminal(int argc, char** argv, const ProgramInfo& info, const TerminalProgram& run) {
  ReturnLargeBlocks();  // before any thread: the import's helpers hold large blocks
  std::string directory;
  if (argc > 1) {
    std::string arg = argv[1];
    if (argc == 2 && arg == "--help") {
      std::printf("Usage: %s\n%s\n\n%s", info.name, info.summary, info.help);
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      std::printf("%s (Tarnwick) %s\n%s", info.name, TWK_VERSION, kCopyright);
      return 0;
    }
    if (argc == 2 && arg == "--init" && info.init != nullptr) {
      if (!WorkingDirectory(info, directory)) {
        return 2;
      }
      std::optional<DirectoryLock> lock;
      return LockDirectory(info, directory, lock) ? info.init(directory) : 1;
    }
    std::fprintf(
        stderr, "%s: unexpected argument '%s': %s\nTry '%s --help'.\n", info.name, arg.c_str(),
        info.init != nullptr ? "the program takes only its options" : "the program takes none",
        info.name);
    return 2;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: not a terminal: start it in a terminal window of at least 80x24\n",
                 info.name);
    return 2;
  }
  std::string error;
  if (!TerminalBackend::UsableType(error)) {
    std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
    return 2;
  }
  if (!WorkingDirectory(info, directory)) {
    return 2;
  }
  std::optional<DirectoryLock> lock;  // held to the end
  if (!LockDirectory(info, directory, lock)) {
    return 1;
  }
  auto terminal = TerminalBackend::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
    return 2;
  }
  std::vector<std::string> notes;
  // What ends the program before it started, or from the notice of a terminal too small for the
  // screens: the line that says why, then the notes.
  auto ended = [&](int status) {
    terminal->Restore();
    std::string why = terminal->EndNote();
    if (!why.empty()) {
      std::fprintf(stderr, "%s: %s\n", info.name, why.c_str());
    }
    PrintNotes(info, notes);
    return status;
  };
  std::optional<Pc> pc;  // stays while the terminal is restored: it shows the last screen
  try {
    // The program starts once the terminal can show its screens.
    terminal->WaitForRoom();
    pc.emplace(*terminal, directory);
    int status = run(*pc, notes);
    return ended(status);
  } catch (const EndProgram& end) {
    return ended(end.status);
  } catch (const RuntimeError& e) {
    terminal->Restore();
    std::fprintf(stderr, "%s: %s: %s\n", info.name, e.what(), TerminalText(e.file()).c_str());
  } catch (const std::exception& e) {
    terminal->Restore();
    std::fprintf(stderr, "%s: %s\n", info.name, e.what());
  }
  PrintNotes(info, notes);
  return 1;
}

}  // namespace twk
