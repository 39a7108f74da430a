// SPDX-License-Identifier: MIT
// Listings of a million and of ten million lines imported into an empty directory: a packet's
// NEWFILES.DAT (tools/make_packets.py --listing) and a file capture of the dialer's, each in a
// child process whose time and peak memory are measured. The import's memory must not follow
// the listing's length, and its time per line must stay about the same.
//
//   listing_bench [LINES...]        default: 1000000 10000000
//   listing_bench --board LINES MESSAGES   a board's packet of both (tools/make_packets.py
//                                          --board), its members kept and its messages'
//                                          details written: the import's time and peak memory

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/headless/scratch_dir.h"
#include "platform/heap.h"
#include "scan/viewer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Run {
  double seconds = 0;
  long peak_mb = 0;
  bool imported = false;
};

// Imports what waits in the directory in a child process of its own.
Run ImportInChild(const std::string& directory, const std::string& consumed) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    twk::ReturnLargeBlocks();  // as the programs set it at their start
    twk::test::NullBackend backend;
    twk::Pc pc(backend, directory);
    twk::Viewer viewer(pc);
    twk::DrawImportScreen(viewer);
    std::vector<std::string> packets = twk::FindPackets(viewer);
    bool captures = twk::FindFirst(pc, viewer.find, "*.usr", 0) == 0;
    twk::ImportCaptures(viewer, captures, packets);
    _exit(viewer.notes.empty() ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_mb = usage.ru_maxrss / 1024;
  run.imported = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !fs::exists(consumed);
  return run;
}

// Runs tools/make_packets.py with the arguments.
void MakePacket(const std::vector<std::string>& arguments) {
  std::string script = std::string(TWK_SOURCE_DIR) + "/tools/make_packets.py";
  std::vector<const char*> argv{"python3", script.c_str()};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv.data()), environ) !=
          0 ||
      waitpid(pid, &status, 0) != pid || status != 0) {
    std::fprintf(stderr, "tools/make_packets.py %s failed\n", arguments[0].c_str());
    std::exit(1);
  }
}

void MakePacket(long lines, const std::string& path) {
  MakePacket({"--listing", std::to_string(lines), path});
}

// A board's packet of `lines` listed files and `messages` messages beside members to keep.
int BoardBench(long lines, long messages) {
  twk::test::ScratchDir dir;
  MakePacket({"--board", std::to_string(lines), std::to_string(messages), dir.PathOf("BIG.QWK")});
  Run run = ImportInChild(dir.path(), dir.PathOf("BIG.QWK"));
  std::printf("board packet: %ld listed files, %ld messages: %.2f s, peak %ld MB%s\n", lines,
              messages, run.seconds, run.peak_mb, run.imported ? "" : "  NOT IMPORTED");
  return run.imported ? 0 : 1;
}

// A user capture and a file capture whose lines are those of the packet's listing.
void MakeCapture(long lines, const std::string& directory) {
  std::ofstream user(directory + "/LIST.USR", std::ios::binary);
  for (const char* line : {"LISTING BBS", "1", "2", "None", "5", "6", "7", "12-01-26", "9", "10",
                           "12-18-26", "12", "13"}) {
    user << line << "\r\n";
  }
  std::ofstream files(directory + "/LIST.FLS", std::ios::binary);
  char line[96];
  for (long n = 0; n < lines; ++n) {
    int length = std::snprintf(line, sizeof line,
                               "N%07ld.ZIP   %6ld 12-18-26  File number %ld of the listing\r\n", n,
                               n % 999983, n);
    files.write(line, length);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--board") {
    return BoardBench(std::atol(argv[2]), std::atol(argv[3]));
  }
  std::vector<long> counts;
  for (int i = 1; i < argc; ++i) {
    counts.push_back(std::atol(argv[i]));
  }
  if (counts.empty()) {
    counts = {1000000, 10000000};
  }
  std::printf("%-12s %12s %10s %14s %10s\n", "listing", "lines", "seconds", "ns per line",
              "peak MB");
  for (const char* kind : {"NEWFILES.DAT", "file capture"}) {
    double first_per_line = 0;
    for (long lines : counts) {
      twk::test::ScratchDir dir;
      bool packet = std::string(kind) == "NEWFILES.DAT";
      if (packet) {
        MakePacket(lines, dir.PathOf("LIST.QWK"));
      } else {
        MakeCapture(lines, dir.path());
      }
      Run run = ImportInChild(dir.path(), dir.PathOf(packet ? "LIST.QWK" : "LIST.FLS"));
      double per_line = run.seconds * 1e9 / static_cast<double>(lines);
      if (first_per_line == 0) {
        first_per_line = per_line;
      }
      std::printf("%-12s %12ld %10.2f %14.1f %10ld%s   (%.2f times the first)\n", kind, lines,
                  run.seconds, per_line, run.peak_mb, run.imported ? "" : "  NOT IMPORTED",
                  per_line / first_per_line);
      std::fflush(stdout);
    }
  }
  return 0;
}
