// SPDX-License-Identifier: MIT
// The Viewer's views on large databases: the time from Enter on a menu option to the moment the
// first page is drawn and the view waits for its first key. The views that select from their
// file are held against reading that file raw (`cat FILE > /dev/null`, warm cache).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "formats/system_db.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/scratch_dir.h"
#include "scan/viewer.h"

namespace twk {
namespace {

// Ends a view at its first wait for a key: by then its first page is on the screen.
struct FirstWait {};

class FirstWaitBackend : public test::NullBackend {
 public:
  std::optional<PcKey> ReadKey(int) override { throw FirstWait{}; }
};

// A working directory with one system, removed at the end of the run.
class Fixture {
 public:
  const std::string& directory() const { return scratch_.path(); }

  // Writes the records in one pass; `record(n)` encodes record n.
  template <typename Encode>
  void WriteRecords(const std::string& name, std::int64_t count, Encode record) {
    std::ofstream out(scratch_.PathOf(name), std::ios::binary);
    std::string chunk;
    for (std::int64_t n = 1; n <= count; ++n) {
      chunk += record(n);
      if (chunk.size() > (1 << 20)) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.clear();
      }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }

  void WriteSystem(std::int64_t messages, std::int64_t files) {
    FirstWaitBackend backend;
    Pc pc(backend, directory());
    SystemFile file;
    file.lines = {"BENCH BBS",
                  "06-15-89",
                  NumericText(messages),
                  NumericText(messages),
                  NumericText(files + 1),
                  "",
                  "1",
                  "20",
                  "0",
                  "0",
                  "06-15-89",
                  "12:00",
                  "10"};
    WriteSystemFile(pc.dos, SystemFileName("BENCH"), file);
  }

 private:
  test::ScratchDir scratch_;
};

// Half of the records are dated before the last connect date (06-15-89), half on or after it.
std::string FileRecordNumber(std::int64_t n) {
  char name[16];
  std::snprintf(name, sizeof name, "F%07lldZIP", static_cast<long long>(n));
  return FileRecord{name, "  12345", n % 2 == 0 ? "890101" : "890701",
                    "A file of the benchmark index"}
      .Encode();
}

std::string MessageRecordNumber(std::int64_t n) {
  return MessageRecord{
      std::to_string(n % 1000000), n,          n % 2 == 0 ? "01-01-89" : "07-01-89",
      "Benchmark subject",         "JOHN DOE", "SYSOP"}
      .Encode();
}

// Runs one view of the BENCH system until its first wait for a key.
template <typename View>
void TimeView(benchmark::State& state, const Fixture& fixture, View view) {
  FirstWaitBackend backend;
  Pc pc(backend, fixture.directory());
  Viewer viewer(pc);
  viewer.user_name = "JOHN DOE";
  viewer.systems.push_back({"BENCH BBS", "06-15-89", "BENCH.001"});
  for (auto _ : state) {
    try {
      view(viewer);
    } catch (const FirstWait&) {
    }
  }
}

// The wall time of `cat FILE > /dev/null`, in seconds: the raw read a view is held against.
double TimeCat(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string cat = "cat";
  std::string file = path;
  char* args[] = {cat.data(), file.data(), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int status = 0;
  if (posix_spawnp(&child, "cat", &actions, nullptr, args, environ) != 0 ||
      waitpid(child, &status, 0) != child || status != 0) {
    std::perror("cat");
    std::abort();
  }
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// As TimeView, and in the same iterations the raw read of the file the view selects from (warm
// cache): prints that read's time and the view's ratio to it.
template <typename View>
void TimeViewAgainstRead(benchmark::State& state, const Fixture& fixture, const std::string& name,
                         View view) {
  FirstWaitBackend backend;
  Pc pc(backend, fixture.directory());
  Viewer viewer(pc);
  viewer.user_name = "JOHN DOE";
  viewer.systems.push_back({"BENCH BBS", "06-15-89", "BENCH.001"});
  const std::string path = fixture.directory() + "/" + name;
  TimeCat(path);  // the file in the cache
  double view_seconds = 0;
  double cat_seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    try {
      view(viewer);
    } catch (const FirstWait&) {
    }
    view_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    cat_seconds += TimeCat(path);
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["cat_ms"] = 1000.0 * cat_seconds / iterations;
  state.counters["ratio"] = view_seconds / cat_seconds;
}

// One fixture per size, written once for all the runs of a benchmark.
template <typename Write>
const Fixture& FixtureOf(std::map<std::int64_t, std::unique_ptr<Fixture>>& fixtures,
                         std::int64_t size, Write write) {
  auto& fixture = fixtures[size];
  if (!fixture) {
    fixture = std::make_unique<Fixture>();
    write(*fixture);
  }
  return *fixture;
}

void BM_AllFilesListing(benchmark::State& state) {
  static Fixture fixture;
  static bool written = [] {
    fixture.WriteSystem(0, 1000000);
    fixture.WriteRecords(FileIndexName("BENCH"), 1000000, FileRecordNumber);
    return true;
  }();
  (void)written;
  TimeView(state, fixture, ListAllFiles);
}

void BM_NewFilesListing(benchmark::State& state) {
  static std::map<std::int64_t, std::unique_ptr<Fixture>> fixtures;
  const std::int64_t records = state.range(0);
  const Fixture& fixture = FixtureOf(fixtures, records, [&](Fixture& f) {
    f.WriteSystem(0, records);
    f.WriteRecords(FileIndexName("BENCH"), records, FileRecordNumber);
  });
  TimeViewAgainstRead(state, fixture, FileIndexName("BENCH"), ListNewFiles);
}

void BM_MessagesSinceLastOn(benchmark::State& state) {
  static std::map<std::int64_t, std::unique_ptr<Fixture>> fixtures;
  const std::int64_t records = state.range(0);
  const Fixture& fixture = FixtureOf(fixtures, records, [&](Fixture& f) {
    f.WriteSystem(records, 0);
    f.WriteRecords(MessageIndexName("BENCH"), records, MessageRecordNumber);
  });
  TimeViewAgainstRead(state, fixture, MessageIndexName("BENCH"),
                      [](Viewer& viewer) { ScanMessages(viewer, 5); });
}

BENCHMARK(BM_AllFilesListing)->Unit(benchmark::kMillisecond);
// Half of the records are new: the sizes of the import benchmark's indexes and message counts.
BENCHMARK(BM_NewFilesListing)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessagesSinceLastOn)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace twk

BENCHMARK_MAIN();
