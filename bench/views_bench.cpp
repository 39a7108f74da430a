// SPDX-License-Identifier: MIT
// The Viewer's views on large databases: the time from Enter on a menu option to the moment the
// first page is drawn and the view waits for its first key.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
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
  static Fixture fixture;
  static bool written = [] {
    fixture.WriteSystem(0, 200000);
    fixture.WriteRecords(FileIndexName("BENCH"), 200000, FileRecordNumber);
    return true;
  }();
  (void)written;
  TimeView(state, fixture, ListNewFiles);
}

void BM_MessagesSinceLastOn(benchmark::State& state) {
  static Fixture fixture;
  static bool written = [] {
    fixture.WriteSystem(100000, 0);
    fixture.WriteRecords(MessageIndexName("BENCH"), 100000, MessageRecordNumber);
    return true;
  }();
  (void)written;
  TimeView(state, fixture, [](Viewer& viewer) { ScanMessages(viewer, 5); });
}

BENCHMARK(BM_AllFilesListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewFilesListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessagesSinceLastOn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace twk

BENCHMARK_MAIN();
