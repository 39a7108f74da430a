// SPDX-License-Identifier: MIT
// The capture import for one system: a file capture merged into a large file index, and a large
// message capture appended. Beside the merge, the record-by-record algorithm (a linear search of
// the index per captured line and a bubble sort of the index on disk) on a small capture, to
// show what the merge saves; it also checks that both give the same bytes. From start to the
// system list, the import is held against the floor of the same input (sort and copy).
//
//   import_bench --benchmark_filter=StartToSystemList   prints ratio, peak memory and growth

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/literal_file_step.h"
#include "formats/capture.h"
#include "formats/system_db.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/scratch_dir.h"
#include "platform/heap.h"
#include "scan/viewer.h"

namespace fs = std::filesystem;

namespace twk {
namespace {

using test::NullBackend;
using test::ScratchDir;

void WriteIn(const std::string& directory, const std::string& name, const std::string& bytes) {
  std::ofstream(directory + "/" + name, std::ios::binary) << bytes;
}

std::string UserCapture(const std::string& messages) {
  return "BENCH\r\n2\r\n3\r\n" + messages +
         "\r\n5\r\n42\r\n20\r\n01-05-89\r\n3\r\n7\r\n12-25-88\r\n12:34\r\n00:15\r\n";
}

std::string SystemFile(std::int64_t next_file) {
  return "BENCH\r\n01-05-89\r\n 0 \r\n 0 \r\n" + NumericText(next_file) +
         "\r\nv\r\n1\r\n1\r\n1\r\n1\r\n12-25-88\r\n1\r\n1\r\n";
}

std::string FileName(int key) {
  char base[16];
  std::snprintf(base, sizeof base, "F%07d", key);
  return base;
}

// The index holds n records of the even keys; the capture has n lines: a third name stored
// files, about a tenth repeat an earlier line, the rest name new files (odd keys).
struct FileCase {
  std::string index;
  std::string capture;
};

FileCase MakeFiles(int n) {
  FileCase c;
  c.index.reserve(static_cast<std::size_t>(n) * kFileRecordLength);
  for (int i = 0; i < n; ++i) {
    c.index +=
        FileRecord{Fixed(FileName(2 * i), 8) + "ZIP", "  12345", "890105", "stored"}.Encode();
  }
  std::mt19937 random(12345);
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    if (j % 10 == 1) {
      lines.push_back(lines[random() % lines.size()]);
      continue;
    }
    int key = 2 * static_cast<int>(random() % static_cast<unsigned>(n)) + (j % 3 == 0 ? 0 : 1);
    std::string line = FileName(key) + ".ZIP";
    line.resize(14, ' ');
    line += "  54321  01-05-89  A captured file description of some length\r\n";
    lines.push_back(std::move(line));
  }
  for (const std::string& line : lines) {
    c.capture += line;
  }
  return c;
}

std::string MakeMessages(int messages, int lines) {
  std::string out = "A banner line\r\n";
  const std::string separator(79, ' ');
  for (int m = 0; m < messages; ++m) {
    out += "Date: 01-05-89 (10:00)  Number: " + std::to_string(100000 + m) +
           "\r\nTo: JOHN DOE             Refer#: NONE\r\nFrom: SYSOP              Read: NO\r\n"
           "Subj: Benchmark message        Status: PUBLIC\r\n" +
           separator + "\r\n";
    for (int l = 0; l < lines; ++l) {
      out += "A line of message text, line " + std::to_string(l) +
             ", long enough to be like a real one.\r\n";
    }
  }
  return out;
}

void RunImport(const std::string& directory) {
  NullBackend backend;
  Pc pc(backend, directory);
  Viewer viewer(pc);
  DrawImportScreen(viewer);
  if (FindFirst(pc, viewer.find, "*.usr", 0) != 0) {
    throw std::runtime_error("no user capture");
  }
  ImportCaptures(viewer);
}

void SetUpFiles(const ScratchDir& dir, const FileCase& c, int n) {
  dir.Write("BENCH.001", SystemFile(n + 1));
  dir.Write("BENCH.002", c.index);
  dir.Write("BENCH.USR", UserCapture("None"));
  dir.Write("BENCH.FLS", c.capture);
}

void BM_MergeFiles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FileCase c = MakeFiles(n);
  ScratchDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    SetUpFiles(dir, c, n);
    state.ResumeTiming();
    RunImport(dir.path());
  }
  state.SetComplexityN(n);
  state.counters["records"] = static_cast<double>(dir.Read("BENCH.002").size() / kFileRecordLength);
}
BENCHMARK(BM_MergeFiles)
    ->Arg(2000)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_AppendMessages(benchmark::State& state) {
  const int messages = static_cast<int>(state.range(0));
  std::string capture = MakeMessages(messages, 10);
  ScratchDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(dir.path() + "/BENCH.003");
    fs::remove(dir.path() + "/BENCH.004");
    dir.Write("BENCH.001", SystemFile(0));
    dir.Write("BENCH.USR", UserCapture(std::to_string(messages)));
    dir.Write("BENCH.MSG", capture);
    state.ResumeTiming();
    RunImport(dir.path());
  }
  state.SetComplexityN(messages);
  state.counters["text_records"] =
      static_cast<double>(dir.Read("BENCH.004").size() / kTextRecordLength);
}
BENCHMARK(BM_AppendMessages)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_LiteralFiles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FileCase c = MakeFiles(n);
  ScratchDir merged;
  SetUpFiles(merged, c, n);
  RunImport(merged.path());
  ScratchDir dir;
  std::int64_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetUpFiles(dir, c, n);
    Dos dos(dir.path());
    state.ResumeTiming();
    next = test::LiteralFileStep(dos, "BENCH", n + 1);
  }
  if (dir.Read("BENCH.002") != merged.Read("BENCH.002") ||
      merged.Read("BENCH.001")
              .rfind("BENCH\r\n01-05-89\r\n 0 \r\n 0 \r\n" + NumericText(next) + "\r\n", 0) != 0) {
    state.SkipWithError("the merge and the record-by-record algorithm differ");
  }
  state.counters["records"] = static_cast<double>(next - 1);
}
BENCHMARK(BM_LiteralFiles)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Writes the database and captures of one system: an index of n records, a file capture of n
// lines and a message capture of the given number of messages of 10 lines.
void MakeSystem(const std::string& directory, int n, int messages) {
  WriteIn(directory, "BENCH.001", SystemFile(n > 0 ? n + 1 : 0));
  WriteIn(directory, "BENCH.USR", UserCapture(messages > 0 ? std::to_string(messages) : "None"));
  if (n > 0) {
    FileCase c = MakeFiles(n);
    WriteIn(directory, "BENCH.002", c.index);
    WriteIn(directory, "BENCH.FLS", c.capture);
  }
  if (messages > 0) {
    WriteIn(directory, "BENCH.MSG", MakeMessages(messages, 10));
  }
}

// Makes `to` hold copies of the files of `from` and nothing else, on the disk before, not during,
// the timed run that follows.
void CopyAfresh(const ScratchDir& from, const ScratchDir& to) {
  for (const auto& entry : fs::directory_iterator(to.path())) {
    fs::remove(entry.path());
  }
  for (const auto& entry : fs::directory_iterator(from.path())) {
    fs::copy_file(entry.path(), to.path() + "/" + entry.path().filename().string());
  }
  sync();
}

// One timed run of a command line through the shell; answers its wall time in seconds.
double TimeShell(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peak resident memory of this process, in bytes (the high-water mark of its own memory since
// it started, which a count from wait4 would mix with the parent's at the spawn).
double PeakMemory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::atof(line.c_str() + 6) * 1024.0;
    }
  }
  return 0;
}

// Runs the import in a process of its own, as the Viewer's start does, up to the system list;
// answers its wall time in seconds and its peak resident memory in bytes, which it reports.
std::pair<double, double> TimeImportProcess(const std::string& directory) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string flag = "--import-in";
  char* args[] = {self.data(), flag.data(), const_cast<char*>(directory.c_str()), nullptr};
  int report[2];
  if (pipe(report) != 0) {
    throw std::runtime_error("no pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, report[0]);
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(report[1]);
  if (spawned != 0) {
    close(report[0]);
    throw std::runtime_error("cannot start the import");
  }
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(report[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the import failed");
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, std::atof(text.c_str())};
}

// From start to the system list on one system of n file lines (beside an index of n records)
// and m messages, against the floor of the same input measured in the same iterations: a
// C-locale sort of the file capture and a copy of all captures. Prints the ratio, the peak
// memory of the import's process and the growth against the case of half the size.
void BM_StartToSystemList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int m = static_cast<int>(state.range(1));
  ScratchDir pristine;
  MakeSystem(pristine.path(), n, m);
  ScratchDir work;
  ScratchDir copies;
  double import_seconds = 0;
  double floor_seconds = 0;
  double peak = 0;
  std::string captures;
  for (const char* name : {"BENCH.USR", "BENCH.FLS", "BENCH.MSG"}) {
    if (fs::exists(pristine.path() + "/" + name)) {
      captures += " " + pristine.path() + "/" + name;
    }
  }
  const std::string floor = "LC_ALL=C sort " + pristine.path() + "/BENCH.FLS > /dev/null && cp" +
                            captures + " " + copies.path();
  for (auto _ : state) {
    // The floor and then the import, each on a quiet disk: the copies of the one before are gone
    // and on the disk.
    CopyAfresh(pristine, work);
    floor_seconds += TimeShell(floor);
    for (const auto& entry : fs::directory_iterator(copies.path())) {
      fs::remove(entry.path());
    }
    sync();
    auto [seconds, bytes] = TimeImportProcess(work.path());
    state.SetIterationTime(seconds);
    import_seconds += seconds;
    peak = std::max(peak, bytes);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = 1000.0 * floor_seconds / iterations;
  state.counters["ratio"] = import_seconds / floor_seconds;
  state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
  // The growth against the case of half the size, of the import and of the floor: on a busy
  // machine the floor's tells how much of it is the machine's.
  static std::map<int, std::pair<double, double>> average;  // import and floor seconds, by n
  average[n] = {import_seconds / iterations, floor_seconds / iterations};
  if (auto half = average.find(n / 2); half != average.end()) {
    state.counters["growth"] = average[n].first / half->second.first;
    state.counters["floor_growth"] = average[n].second / half->second.second;
  }
}
BENCHMARK(BM_StartToSystemList)
    ->Args({50000, 10000})
    ->Args({100000, 20000})
    ->Args({500000, 100000})
    ->Args({1000000, 200000})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A small system whose capture holds one line of 100 MB: the message capture (one message whose
// one text line it is) or the file capture (a file line with its first dot at the far end).
void MakeLongLineSystem(const std::string& directory, bool in_file_capture) {
  constexpr std::size_t kLong = 100 * 1024 * 1024;
  WriteIn(directory, "BENCH.001", SystemFile(0));
  WriteIn(directory, "BENCH.USR", UserCapture(in_file_capture ? "None" : "1"));
  std::ofstream out(directory + (in_file_capture ? "/BENCH.FLS" : "/BENCH.MSG"), std::ios::binary);
  if (!in_file_capture) {
    out << "Date: 01-05-89 (10:00)  Number: 1\r\nTo: JOHN DOE\r\nFrom: SYSOP\r\nSubj: Long\r\n"
        << std::string(79, ' ') << "\r\n";
  }
  const std::string chunk(1 << 20, 'x');
  for (std::size_t written = 0; written < kLong; written += chunk.size()) {
    out << chunk;
  }
  out << ".ZIP\r\nthe next line\r\n";
}

// The import's peak memory on a small system whose capture holds one line of 100 MB.
void BM_OneLongLine(benchmark::State& state) {
  const bool in_file_capture = state.range(0) != 0;
  ScratchDir pristine;
  MakeLongLineSystem(pristine.path(), in_file_capture);
  ScratchDir work;
  double peak = 0;
  for (auto _ : state) {
    CopyAfresh(pristine, work);
    auto [seconds, bytes] = TimeImportProcess(work.path());
    state.SetIterationTime(seconds);
    peak = std::max(peak, bytes);
  }
  state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
}
// 0: the message capture holds the line; 1: the file capture does.
BENCHMARK(BM_OneLongLine)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace twk

int main(int argc, char** argv) {
  twk::ReturnLargeBlocks();  // as the programs set it at their start
  // For measuring the import's own peak memory, e.g. with /usr/bin/time -v:
  //   import_bench --make DIR 100000 20000   then   import_bench --import-in DIR
  //   import_bench --make-long-line DIR messages|files   (one line of 100 MB)
  if (argc == 5 && std::string_view(argv[1]) == "--make") {
    twk::MakeSystem(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    return 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "--make-long-line") {
    twk::MakeLongLineSystem(argv[2], std::string_view(argv[3]) == "files");
    return 0;
  }
  if (argc == 3 && std::string_view(argv[1]) == "--import-in") {
    twk::RunImport(argv[2]);
    std::printf("%.0f\n", twk::PeakMemory());  // for the benchmark that started it
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
