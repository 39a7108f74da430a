// SPDX-License-Identifier: MIT
// A board's packet from the Viewer's start to its system list: the whole run, headless, with the
// packet of N messages (tools/make_packets.py --big N) waiting in a fresh directory. The packet's
// copy into the directory is not timed; bench/packet_bench.sh sets the figures beside the floor
// (unzip -p of MESSAGES.DAT and a cp of the packet), peak memory and MultiMail.
//
// With a second packet of the same board, the same packet is also imported into the board that
// packet made: the cost of storing every message once, which reads what is stored.
//
//   packet_bench PACKET.QWK [STORED.QWK] [google benchmark options]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/headless/scratch_dir.h"
#include "platform/heap.h"
#include "scan/viewer.h"

namespace fs = std::filesystem;

namespace twk {
namespace {

std::string packet_path;

std::string stored_path;

// Runs the Viewer from its start to its system list in the directory, `packet` waiting there.
void ImportPacket(const test::ScratchDir& dir, const std::string& packet) {
  dir.Write("twk.dt1", "DORIAN\r\nVALECOURT\r\nSECRET\r\n08:00:00\r\n\r\n");
  fs::copy_file(packet, dir.PathOf("BIG.QWK"));
  test::HeadlessBackend keys("<Esc>");
  Pc pc(keys, dir.path());
  RunViewer(pc);
}

// Times the Viewer from its start to its system list in a directory that `prepare` fills, with
// the packet waiting there; what `prepare` writes is on the disk before the clock runs, so that
// the import's syncs write only what it writes.
template <typename Prepare>
void TimeImports(benchmark::State& state, Prepare prepare) {
  for (auto _ : state) {
    state.PauseTiming();
    test::ScratchDir dir;
    prepare(dir);
    fs::copy_file(packet_path, dir.PathOf("BIG.QWK"));
    sync();
    test::HeadlessBackend keys("<Esc>");
    Pc pc(keys, dir.path());
    state.ResumeTiming();
    RunViewer(pc);
    state.PauseTiming();
    if (dir.Exists("BIG.QWK")) {
      state.SkipWithError("the packet was not imported");
    }
    state.ResumeTiming();
  }
}

void BM_PacketToSystemList(benchmark::State& state) {
  TimeImports(state, [](const test::ScratchDir& dir) {
    dir.Write("twk.dt1", "DORIAN\r\nVALECOURT\r\nSECRET\r\n08:00:00\r\n\r\n");
  });
}
BENCHMARK(BM_PacketToSystemList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PacketIntoStoredBoard(benchmark::State& state) {
  test::ScratchDir board;  // the board as the stored packet leaves it, made once
  ImportPacket(board, stored_path);
  TimeImports(state, [&](const test::ScratchDir& dir) {
    fs::copy(board.path(), dir.path(), fs::copy_options::recursive);
  });
}

}  // namespace
}  // namespace twk

int main(int argc, char** argv) {
  twk::ReturnLargeBlocks();  // as the programs set it at their start
  benchmark::Initialize(&argc, argv);
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: packet_bench PACKET.QWK [STORED.QWK] [benchmark options]\n";
    return 2;
  }
  twk::packet_path = fs::absolute(argv[1]).string();
  if (argc == 3) {
    twk::stored_path = fs::absolute(argv[2]).string();
    benchmark::RegisterBenchmark("BM_PacketIntoStoredBoard", twk::BM_PacketIntoStoredBoard)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
