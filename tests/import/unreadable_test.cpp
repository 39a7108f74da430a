// SPDX-License-Identifier: MIT
// Files of a system that are there but cannot be read, or that are links out of the working
// directory, through the import's entry point: the import of that system stops and says why,
// writes nothing of it and keeps its captures, and goes on with the next system. Once the file
// can be read, a run imports exactly.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/support/as_nobody.h"
#include "tests/support/import_run.h"
#include "tests/support/second_call.h"

namespace twk {
namespace {

using test::ScratchDir;

// The import of the captures alone; answers the status lines it told, then its notes.
std::string ImportAndShowStatus(const std::string& directory, const ReadHook& read_hook = {}) {
  Dos dos(directory);
  dos.SetReadHook(read_hook);
  RecordedProgress progress;
  ImportInputs(dos, progress, FindUserCaptures(dos), {});
  std::string text = test::StatusText(progress);
  for (const std::string& note : progress.notes) {
    text += "note: " + note + "\n";
  }
  return text;
}

std::map<std::string, std::string> FilesOf(const ScratchDir& dir, std::string_view key) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.Names()) {
    if (name.rfind(key, 0) == 0) {
      files[name] = dir.Read(name);
    }
  }
  return files;
}

// The names of the files that differ between the two, or that only one holds.
std::vector<std::string> Changed(const std::map<std::string, std::string>& files,
                                 const std::map<std::string, std::string>& expected) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    auto it = expected.find(name);
    if (it == expected.end() || it->second != bytes) {
      names.push_back(name);
    }
  }
  for (const auto& [name, bytes] : expected) {
    if (!files.contains(name)) {
      names.push_back(name);
    }
  }
  return names;
}

TEST(UnreadableTest, ASystemWithAFileThatCannotBeReadIsLeftAsItWas) {
  namespace fs = std::filesystem;
  ScratchDir clean;
  test::SecondCall(clean);
  test::StartAndImport(clean.path());
  ScratchDir elsewhere;
  // Root reads any file: the cases of permission need a user without that privilege.
  const bool unprivileged = test::AsNobody([] { return std::string(); }).has_value();
  if (!unprivileged) {
    std::fprintf(stderr, "cannot become an unprivileged user: the cases of permission are left\n");
  }

  struct Case {
    const char* name;
    const char* cause;
    bool needs_unprivileged;
    std::function<void(const ScratchDir&, const std::string&)> spoil;
  };
  auto no_permission = [](const ScratchDir& dir, const std::string& name) {
    chmod(dir.PathOf(name).c_str(), 0);
  };
  auto move_aside = [](const ScratchDir& dir, const std::string& name) {
    fs::rename(dir.PathOf(name), dir.PathOf("aside"));
  };
  // The file moved aside and something that is no file put in its place.
  auto fifo = [&](const ScratchDir& dir, const std::string& name) {
    move_aside(dir, name);
    mkfifo(dir.PathOf(name).c_str(), 0666);
  };
  auto directory = [&](const ScratchDir& dir, const std::string& name) {
    move_aside(dir, name);
    mkdir(dir.PathOf(name).c_str(), 0777);
  };
  auto dangling_link = [&](const ScratchDir& dir, const std::string& name) {
    move_aside(dir, name);
    symlink("aside-gone", dir.PathOf(name).c_str());
  };
  auto device_link = [&](const ScratchDir& dir, const std::string& name) {
    move_aside(dir, name);
    symlink("/dev/null", dir.PathOf(name).c_str());
  };
  const Case cases[] = {
      {"ALPHA.001", "Permission denied", true, no_permission},
      {"ALPHA.MSG", "Permission denied", true, no_permission},
      {"ALPHA.FLS", "Permission denied", true, no_permission},
      {"ALPHA.MSG", "Path/File access error", false, fifo},
      {"ALPHA.FLS", "Path/File access error", false, directory},
      {"ALPHA.MSG", "Path not found", false, dangling_link},
      // A user capture that is no file is passed over by the directory search, yet its system
      // is reported and its captures stay; a FIFO is never opened.
      {"ALPHA.USR", "Path/File access error", false, fifo},
      {"ALPHA.USR", "Path/File access error", false, directory},
      {"ALPHA.USR", "Path not found", false, dangling_link},
      {"ALPHA.USR", "Path/File access error", false, device_link},
      // A database file that is a link into another folder is never written through.
      {"ALPHA.003", "Is a symbolic link", false,
       [&](const ScratchDir& dir, const std::string& name) {
         fs::rename(dir.PathOf(name), elsewhere.PathOf(name));
         symlink(elsewhere.PathOf(name).c_str(), dir.PathOf(name).c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.cause);
    ScratchDir dir;
    test::SecondCall(dir);
    const auto before = FilesOf(dir, "ALPHA");
    test::GiveToNobody(dir.path());
    c.spoil(dir, c.name);
    if (c.needs_unprivileged && !unprivileged) {
      continue;
    }
    auto status = test::AsNobody([&] { return ImportAndShowStatus(dir.path()); });
    if (!status) {
      ADD_FAILURE() << "the import died";
      continue;
    }
    EXPECT_NE(status->find(std::string(c.name) + "\n" + c.cause + "\nCaptures left in place\n"),
              std::string::npos)
        << *status;
    EXPECT_NE(status->find("note: " + std::string(c.name) + ": " + c.cause +
                           ", captures of ALPHA left in place\n"),
              std::string::npos)
        << *status;
    // Nothing of ALPHA changed; BRAVO was imported.
    if (!fs::is_regular_file(fs::symlink_status(dir.PathOf(c.name)))) {
      fs::remove(dir.PathOf(c.name));
      fs::rename(fs::exists(dir.PathOf("aside")) ? dir.PathOf("aside") : elsewhere.PathOf(c.name),
                 dir.PathOf(c.name));
    }
    chmod(dir.PathOf(c.name).c_str(), 0644);
    EXPECT_EQ(FilesOf(dir, "ALPHA"), before);
    EXPECT_EQ(FilesOf(dir, "BRAVO"), FilesOf(clean, "BRAVO"));

    // Readable again, the next run imports ALPHA exactly.
    test::StartAndImport(dir.path());
    test::ExpectSameFiles(dir, clean);
  }
}

// A read that fails half-way through one of ALPHA's files (an I/O error after the check before
// the import read its first byte well; for the captures, after many messages and files were
// read and written): ALPHA's import stops with the cause and stores nothing, the message files
// are as they were, the captures stay, and BRAVO is imported. The next run imports ALPHA exactly.
TEST(UnreadableTest, AReadErrorHalfWayStopsOnlyThatSystem) {
  auto world = [](const ScratchDir& dir) {
    test::SecondCall(dir);
    dir.Write("ALPHA.MSG", test::Messages(2, 10000));
    std::string files;
    for (int n = 0; n < 8000; ++n) {
      files += test::FileLine("F" + std::to_string(10000 + n) + ".ZIP", "10", "file");
    }
    dir.Write("ALPHA.FLS", files);
  };
  ScratchDir clean;
  world(clean);
  test::StartAndImport(clean.path());
  struct Case {
    const char* name;
    std::int64_t from;  // reads from this offset on fail
  };
  const Case cases[] = {
      {"ALPHA.USR", 0},         {"ALPHA.001", 0},       {"ALPHA.002", 0},
      {"ALPHA.FLS", 256 << 10}, {"ALPHA.MSG", 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    world(dir);
    const auto before = FilesOf(dir, "ALPHA");
    const std::string failing = c.name;
    std::string status =
        ImportAndShowStatus(dir.path(), [&](std::string_view file, std::int64_t at) {
          return file == failing && at >= c.from ? EIO : 0;
        });
    EXPECT_NE(status.find(failing + "\nDevice I/O error\nCaptures left in place\n"),
              std::string::npos)
        << status;
    EXPECT_NE(
        status.find("note: " + failing + ": Device I/O error, captures of ALPHA left in place\n"),
        std::string::npos)
        << status;
    EXPECT_EQ(Changed(FilesOf(dir, "ALPHA"), before), std::vector<std::string>{});
    EXPECT_EQ(FilesOf(dir, "BRAVO"), FilesOf(clean, "BRAVO"));
    test::StartAndImport(dir.path());
    test::ExpectSameFiles(dir, clean);
  }
}

}  // namespace
}  // namespace twk
