// The node list on a database of 40,000 nodes: a lookup by network name
// beside the same lookup in an indexed SQLite table, and a full enumeration
// of the agents beside reading the file with read() in blocks of the scan's
// size. See README.md for how to read the figures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_record.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "platform/linux/machine.h"

namespace {

namespace fs = std::filesystem;
using drbatch::NodeInfo;
using drbatch::NodeRecord;

constexpr int kNodes = 40000;
constexpr int kServerEvery = 20;  // one node in 20 is a server, the rest agents

std::string NetworkName(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "N%07d", k);
  return name;
}

NodeRecord BenchRecord(int k) {
  const std::string net = NetworkName(k);
  const bool server = k % kServerEvery == kServerEvery - 1;
  NodeRecord record = drbatch::test::MakeRecord(
      "Node " + std::to_string(k), net,
      server ? drbatch::kNodeServer : drbatch::kNodeWindowsAgent | drbatch::kNodeWinNT,
      server ? "FS" + std::to_string(k) : "SRV1");
  std::snprintf(record.szNodeDir, sizeof record.szNodeDir,
                "\\\\SRV1\\VOL\\PALIMAR\\WSAGENT\\WINAGENT\\%s", net.c_str());
  if (!server) std::snprintf(record.szInstallDir, sizeof record.szInstallDir, "C:\\PALIMAR");
  return record;
}

// A temporary machine whose C:\SRV holds the node database and whose
// product directory is \\SRV1\VOL\PALIMAR, so every stored node directory
// is relocated as on a real server; and the same nodes in SQLite.
class BenchMachine {
 public:
  BenchMachine() {
    std::string pattern = (fs::temp_directory_path() / "node-list-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    root_ = pattern;
    fs::create_directories(root_ + "/machine");
    fs::create_directories(root_ + "/c/SRV/PEER");
    std::ofstream(root_ + "/machine/machine.ini")
        << "[System]\nModuleDir=C:\\BIN\n[Drives]\nC=" << root_ << "/c,fixed\n";
    std::ofstream(root_ + "/c/SRV/PLCOMMON.INI")
        << "[Palimar]\r\nProductDir=\\\\SRV1\\VOL\\PALIMAR\r\n";
    setenv("PALIMAR_MACHINE", (root_ + "/machine").c_str(), 1);
    platform::ReloadMachine();

    std::vector<NodeRecord> records;
    for (int k = 0; k < kNodes; ++k) records.push_back(BenchRecord(k));
    if (drbatch::test::WriteNodeDatabase("C:\\SRV\\", records).size() != records.size()) {
      throw std::runtime_error("cannot write the node database");
    }
    WriteSqlite(records);
  }
  ~BenchMachine() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;

  std::string DbFile() const { return root_ + "/c/SRV/PEER/PLWNODE.DB"; }
  std::string SqliteFile() const { return root_ + "/nodes.sqlite"; }

 private:
  void WriteSqlite(const std::vector<NodeRecord>& records) {
    sqlite3* db = nullptr;
    if (sqlite3_open(SqliteFile().c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite");
    sqlite3_exec(db,
                 "CREATE TABLE nodes (networkName TEXT NOT NULL COLLATE NOCASE, nodeName TEXT, "
                 "server TEXT, installDir TEXT, nodeDir TEXT, flags INTEGER);"
                 "CREATE UNIQUE INDEX byNetworkName ON nodes (networkName);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO nodes VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (const NodeRecord& r : records) {
      sqlite3_bind_text(insert, 1, r.szNetworkName, -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, r.szNodeName, -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, r.szServer, -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, r.szInstallDir, -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 5, r.szNodeDir, -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 6, r.dwNodeFlags);
      if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error("sqlite insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  std::string root_;
};

const BenchMachine* g_machine = nullptr;

// The names looked up, in an order that visits the whole file.
std::vector<std::string> LookupOrder() {
  std::vector<std::string> names;
  for (int k = 0; k < kNodes; ++k) names.push_back(NetworkName(k));
  std::shuffle(names.begin(), names.end(), std::mt19937(42));
  return names;
}

// ---- lookup by network name ----

void BM_FindByNetworkName(benchmark::State& state) {
  drbatch::CNodeList list("C:\\SRV", "", true, 0);
  if (!list.Open()) {
    state.SkipWithError(list.GetError().c_str());
    return;
  }
  // 40,000 keys fill the 40,000 buckets of the index: a key that wrapped
  // around to the front before the file grew past its bucket is out of
  // reach of lookups. Only reachable nodes are timed; the rest are counted.
  std::vector<std::string> names;
  NodeInfo info;
  for (const std::string& name : LookupOrder()) {
    if (list.FindByNetworkName(info, name)) names.push_back(name);
  }
  state.counters["unreachable"] = static_cast<double>(kNodes - static_cast<int>(names.size()));
  size_t next = 0;
  for (auto _ : state) {
    if (!list.FindByNetworkName(info, names[next])) {
      state.SkipWithError("a node was not found");
      return;
    }
    benchmark::DoNotOptimize(info.wType);
    next = (next + 1) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// Peer: the same rows in SQLite, found through a unique index without
// regard to case with a prepared statement; the row's texts are copied out
// as the node list copies its record.
void BM_Peer_SqliteLookup(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(g_machine->SqliteFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT nodeName, server, installDir, nodeDir, flags FROM nodes "
                     "WHERE networkName = ?",
                     -1, &select, nullptr);
  const std::vector<std::string> names = LookupOrder();
  size_t next = 0;
  NodeRecord row;
  std::memset(&row, 0, sizeof row);
  for (auto _ : state) {
    sqlite3_bind_text(select, 1, names[next].c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(select) != SQLITE_ROW) {
      state.SkipWithError("a row was not found");
      break;
    }
    auto copy = [&](char* to, size_t size, int column) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
      std::strncpy(to, text ? text : "", size - 1);
    };
    copy(row.szNodeName, sizeof row.szNodeName, 0);
    copy(row.szServer, sizeof row.szServer, 1);
    copy(row.szInstallDir, sizeof row.szInstallDir, 2);
    copy(row.szNodeDir, sizeof row.szNodeDir, 3);
    row.dwNodeFlags = static_cast<uint32_t>(sqlite3_column_int64(select, 4));
    benchmark::DoNotOptimize(row.dwNodeFlags);
    sqlite3_reset(select);
    next = (next + 1) % names.size();
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}

// ---- full enumeration ----

void BM_EnumerateAgents(benchmark::State& state) {
  drbatch::CNodeList list("C:\\SRV", "", true, 0);
  if (!list.Open()) {
    state.SkipWithError(list.GetError().c_str());
    return;
  }
  int64_t agents = 0;
  for (auto _ : state) {
    drbatch::NodeCursor cursor;
    NodeInfo info;
    for (bool more = list.GetFirstNode(info, &cursor); more;
         more = list.GetNextNode(info, &cursor)) {
      ++agents;
    }
  }
  state.SetItemsProcessed(agents);
}

// Peer: the whole file read with read() in blocks of 15 records, the size
// of the enumeration's read-ahead, and nothing done with the bytes.
void BM_Peer_RawRead(benchmark::State& state) {
  std::vector<char> block(drbatch::kScanBufferSize);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = open(g_machine->DbFile().c_str(), O_RDONLY);
    ssize_t got = 0;
    while ((got = read(fd, block.data(), block.size())) > 0) bytes += got;
    close(fd);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(bytes);
}

BENCHMARK(BM_FindByNetworkName);
BENCHMARK(BM_Peer_SqliteLookup);
BENCHMARK(BM_EnumerateAgents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_RawRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchMachine machine;
  g_machine = &machine;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
