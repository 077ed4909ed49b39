// The node database rebuild on generated servers of 2,000, 20,000 and
// 40,000 nodes (the most the indexes hold: 39 agent directories in 40, the
// rest server-tree nodes), each beside its floor measured on the same tree
// in the same run:
//
//   BM_RebuildAll       the full rebuild (walk, parse, index, write, sync, move into place)
//   BM_Peer_ReadTree    walking the tree and reading every WSAGENT.INI and WSAGENT.IIN,
//                       as find SERVER -name 'WSAGENT.I*' -exec cat {} + does
//   BM_RebuildIndexes   the four indexes from the database file
//   BM_Peer_ReplaceFiles  reading the database file once, and creating, writing, syncing
//                       and moving into place four files of the indexes' sizes beside it
//
// See README.md for the figures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "drbatch/nodedb/node_index.h"
#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_rebuild.h"
#include "drbatch/servertree/server_tree.h"
#include "platform/linux/machine.h"

namespace {

namespace fs = std::filesystem;

// Nodes of each size: agents and server-tree nodes, 39 to 1.
constexpr int kSizes[] = {2000, 20000, 40000};

// A temporary machine whose C:\SRV holds a generated server of `nodes`
// nodes, made current through $PALIMAR_MACHINE while its benchmarks run and
// removed after the run. The module directory is C:\SRV, so the node list
// is local as on the server itself.
class BenchServer {
 public:
  explicit BenchServer(int nodes) {
    std::string pattern = (fs::temp_directory_path() / "rebuild-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    root_ = pattern;
    fs::create_directories(root_ + "/machine");
    std::ofstream ini(root_ + "/machine/machine.ini");
    ini << "[System]\nComputerName=BENCHPC\nModuleDir=C:\\SRV\n[Drives]\nC=" << root_
        << "/c,fixed\n";
    ini.close();
    drbatch::servertree::ServerTreeShape shape;
    shape.serverNodes = static_cast<uint32_t>(nodes / 40);
    shape.agents = static_cast<uint32_t>(nodes) - shape.serverNodes;
    drbatch::servertree::WriteServerTree(ServerDir(), shape);
  }
  ~BenchServer() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;

  void MakeCurrent() const {
    setenv("PALIMAR_MACHINE", (root_ + "/machine").c_str(), 1);
    platform::ReloadMachine();
  }
  std::string ServerDir() const { return root_ + "/c/SRV"; }

 private:
  std::string root_;
};

// The server of `nodes` nodes, made current.
const BenchServer& Server(int nodes) {
  static std::map<int, std::unique_ptr<BenchServer>> servers;
  std::unique_ptr<BenchServer>& server = servers[nodes];
  if (!server) server = std::make_unique<BenchServer>(nodes);
  server->MakeCurrent();
  return *server;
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
size_t ReadTree(const std::string& serverDir) {
  static std::vector<char> buffer(65536);
  size_t bytes = 0;
  for (const char* part : {"/WSAGENT", "/SERVER"}) {
    for (const auto& entry : fs::recursive_directory_iterator(serverDir + part)) {
      const std::string name = entry.path().filename().string();
      if (name == "WSAGENT.INI" || name == "WSAGENT.IIN") bytes += ReadWhole(entry.path(), buffer);
    }
  }
  return bytes;
}

// The sizes of the four index files as the last rebuild wrote them.
std::vector<size_t> IndexSizes(const std::string& serverDir) {
  std::vector<size_t> sizes;
  for (const char* name : {"NDBNET.HSH", "NDBNAME.HSH", "NDBSVR.HSH", "NDBDIR.HSH"}) {
    std::error_code error;
    const uintmax_t size = fs::file_size(serverDir + "/PEER/" + name, error);
    sizes.push_back(error ? 0 : static_cast<size_t>(size));
  }
  return sizes;
}

// What any crash-safe replacement of the indexes does at the least: the
// database read once, then for each index a new file created beside the
// old one, written whole, synced and renamed over it; the directory synced
// once so that the renames last.
size_t ReplaceFiles(const std::string& serverDir, const std::vector<size_t>& sizes) {
  static std::vector<char> buffer(65536);
  size_t bytes = ReadWhole(serverDir + "/PEER/PLWNODE.DB", buffer);
  const std::string peer = serverDir + "/PEER/";
  int n = 0;
  for (size_t size : sizes) {
    const std::string name = peer + "FLOOR" + std::to_string(n++);
    std::vector<char> contents(size, 'x');
    const int fd = open((name + ".NEW").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0 || write(fd, contents.data(), size) != static_cast<ssize_t>(size) || fsync(fd) != 0) {
      throw std::runtime_error("cannot write " + name);
    }
    close(fd);
    if (rename((name + ".NEW").c_str(), (name + ".HSH").c_str()) != 0) {
      throw std::runtime_error("cannot rename " + name);
    }
    bytes += size;
  }
  const int dir = open(peer.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) throw std::runtime_error("cannot sync " + peer);
  close(dir);
  return bytes;
}

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double WallMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Times the rebuild job, and reports as "x_floor" its CPU time over that
// of `floor` run just before it in every iteration (and as "x_floor_wall"
// the same in wall-clock time, which counts the syncs). The speed of a
// shared machine drifts by up to twice between runs, so a ratio of two
// separate benchmarks pairs badly; this one is taken side by side. The node
// list the job works for is made (and the last one destroyed) outside the
// timing: an open makes it whether or not it rebuilds.
template <typename Floor>
void TimeAgainstFloor(benchmark::State& state, bool indexesOnly, Floor floor) {
  double rebuildMs = 0;
  double floorMs = 0;
  double rebuildWallMs = 0;
  double floorWallMs = 0;
  std::optional<drbatch::CNodeList> list;
  std::optional<drbatch::CNodeRebuild> job;
  for (auto _ : state) {
    state.PauseTiming();
    job.reset();
    list.reset();
    double wall = WallMs();
    double start = ProcessCpuMs();
    benchmark::DoNotOptimize(floor());
    floorMs += ProcessCpuMs() - start;
    floorWallMs += WallMs() - wall;
    list.emplace("C:\\SRV", "BENCHPC", true, 0);
    drbatch::RebuildOptions options;
    options.indexesOnly = indexesOnly;
    job.emplace(*list, std::move(options));
    state.ResumeTiming();
    wall = WallMs();
    start = ProcessCpuMs();
    const bool done = job->Run() == drbatch::CNodeRebuild::kRunFinished && job->Succeeded();
    rebuildMs += ProcessCpuMs() - start;
    rebuildWallMs += WallMs() - wall;
    if (!done) state.SkipWithError("the rebuild failed");
  }
  const double n = static_cast<double>(state.iterations());
  if (floorMs > 0) state.counters["x_floor"] = rebuildMs / floorMs;
  if (floorWallMs > 0) state.counters["x_floor_wall"] = rebuildWallMs / floorWallMs;
  state.counters["floor_ms"] = floorMs / n;
  state.counters["us_per_node"] = rebuildMs * 1e3 / n / static_cast<double>(state.range(0));
  state.counters["floor_us_per_node"] = floorMs * 1e3 / n / static_cast<double>(state.range(0));
}

void BM_RebuildAll(benchmark::State& state) {
  const BenchServer& server = Server(static_cast<int>(state.range(0)));
  TimeAgainstFloor(state, false, [&] { return ReadTree(server.ServerDir()); });
}

void BM_Peer_ReadTree(benchmark::State& state) {
  const BenchServer& server = Server(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadTree(server.ServerDir()));
}

void BM_RebuildIndexes(benchmark::State& state) {
  const BenchServer& server = Server(static_cast<int>(state.range(0)));
  if (!Rebuild(false)) state.SkipWithError("the first rebuild failed");
  const std::vector<size_t> sizes = IndexSizes(server.ServerDir());
  TimeAgainstFloor(state, true, [&] { return ReplaceFiles(server.ServerDir(), sizes); });
}

void BM_Peer_ReplaceFiles(benchmark::State& state) {
  const BenchServer& server = Server(static_cast<int>(state.range(0)));
  if (!Rebuild(false)) state.SkipWithError("the first rebuild failed");
  const std::vector<size_t> sizes = IndexSizes(server.ServerDir());
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceFiles(server.ServerDir(), sizes));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int nodes : kSizes) b->Arg(nodes);
}

BENCHMARK(BM_RebuildAll)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Peer_ReadTree)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RebuildIndexes)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Peer_ReplaceFiles)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
