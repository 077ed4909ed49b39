// The node database rebuild on a generated server of 20,000 agent
// directories and 500 server-tree nodes, each beside its I/O floor measured
// on the same tree in the same run:
//
//   BM_RebuildAll       the full rebuild (walk, parse, index, write, sync, move into place)
//   BM_Peer_ReadTree    walking the tree and reading every WSAGENT.INI and WSAGENT.IIN,
//                       as find SERVER -name 'WSAGENT.I*' -exec cat {} + does
//   BM_RebuildIndexes   the four indexes from the database file
//   BM_Peer_ReadDatabase  reading the database file once
//
// See README.md for the figures.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_rebuild.h"
#include "drbatch/servertree/server_tree.h"
#include "platform/linux/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kAgents = 20000;
constexpr uint32_t kServerNodes = 500;

// A temporary machine whose C:\SRV holds the generated server, made current
// through $PALIMAR_MACHINE for the run and removed after it. The module
// directory is C:\SRV, so the node list is local as on the server itself.
class BenchServer {
 public:
  BenchServer() {
    std::string pattern = (fs::temp_directory_path() / "rebuild-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    root_ = pattern;
    fs::create_directories(root_ + "/machine");
    std::ofstream ini(root_ + "/machine/machine.ini");
    ini << "[System]\nComputerName=BENCHPC\nModuleDir=C:\\SRV\n[Drives]\nC=" << root_
        << "/c,fixed\n";
    ini.close();
    drbatch::servertree::ServerTreeShape shape;
    shape.agents = kAgents;
    shape.serverNodes = kServerNodes;
    drbatch::servertree::WriteServerTree(ServerDir(), shape);
    setenv("PALIMAR_MACHINE", (root_ + "/machine").c_str(), 1);
    platform::ReloadMachine();
  }
  ~BenchServer() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;

  std::string ServerDir() const { return root_ + "/c/SRV"; }

 private:
  std::string root_;
};

BenchServer& Server() {
  static BenchServer server;
  return server;
}

bool Rebuild(bool indexesOnly) {
  drbatch::CNodeList list("C:\\SRV", "BENCHPC", true, 0);
  drbatch::RebuildOptions options;
  options.indexesOnly = indexesOnly;
  drbatch::CNodeRebuild job(list, std::move(options));
  return job.Run() == drbatch::CNodeRebuild::kRunFinished && job.Succeeded();
}

size_t ReadWhole(const fs::path& path, std::vector<char>& buffer) {
  std::ifstream in(path, std::ios::binary);
  size_t total = 0;
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    total += static_cast<size_t>(in.gcount());
  }
  return total;
}

// The floors, as the peers time them.
size_t ReadTree() {
  static std::vector<char> buffer(65536);
  size_t bytes = 0;
  for (const char* part : {"/WSAGENT", "/SERVER"}) {
    for (const auto& entry : fs::recursive_directory_iterator(Server().ServerDir() + part)) {
      const std::string name = entry.path().filename().string();
      if (name == "WSAGENT.INI" || name == "WSAGENT.IIN") bytes += ReadWhole(entry.path(), buffer);
    }
  }
  return bytes;
}

size_t ReadDatabase() {
  static std::vector<char> buffer(65536);
  return ReadWhole(Server().ServerDir() + "/PEER/PLWNODE.DB", buffer);
}

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Times the rebuild job, and reports as "x_floor" its CPU time over that
// of `floor` run just before it in every iteration. The speed of a shared
// machine drifts by up to twice between runs, so a ratio of two separate
// benchmarks pairs badly; this one is taken side by side. The node list
// the job works for is made (and the last one destroyed) outside the
// timing: an open makes it whether or not it rebuilds.
template <typename Floor>
void TimeAgainstFloor(benchmark::State& state, bool indexesOnly, Floor floor) {
  double rebuildMs = 0;
  double floorMs = 0;
  std::optional<drbatch::CNodeList> list;
  std::optional<drbatch::CNodeRebuild> job;
  for (auto _ : state) {
    state.PauseTiming();
    job.reset();
    list.reset();
    double start = ProcessCpuMs();
    benchmark::DoNotOptimize(floor());
    floorMs += ProcessCpuMs() - start;
    list.emplace("C:\\SRV", "BENCHPC", true, 0);
    drbatch::RebuildOptions options;
    options.indexesOnly = indexesOnly;
    job.emplace(*list, std::move(options));
    state.ResumeTiming();
    start = ProcessCpuMs();
    const bool done = job->Run() == drbatch::CNodeRebuild::kRunFinished && job->Succeeded();
    rebuildMs += ProcessCpuMs() - start;
    if (!done) state.SkipWithError("the rebuild failed");
  }
  if (floorMs > 0) state.counters["x_floor"] = rebuildMs / floorMs;
}

void BM_RebuildAll(benchmark::State& state) {
  Server();
  TimeAgainstFloor(state, false, ReadTree);
  state.counters["nodes"] = kAgents + kServerNodes;
}

void BM_Peer_ReadTree(benchmark::State& state) {
  Server();
  for (auto _ : state) benchmark::DoNotOptimize(ReadTree());
}

void BM_RebuildIndexes(benchmark::State& state) {
  Server();
  if (!Rebuild(false)) state.SkipWithError("the first rebuild failed");
  TimeAgainstFloor(state, true, ReadDatabase);
}

void BM_Peer_ReadDatabase(benchmark::State& state) {
  Server();
  if (!Rebuild(false)) state.SkipWithError("the first rebuild failed");
  for (auto _ : state) benchmark::DoNotOptimize(ReadDatabase());
}

BENCHMARK(BM_RebuildAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Peer_ReadTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RebuildIndexes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Peer_ReadDatabase)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
