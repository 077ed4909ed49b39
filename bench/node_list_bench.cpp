// The node list on databases of 1,000, 10,000 and 40,000 nodes: a lookup by
// network name beside the same lookup in an indexed SQLite table (in its
// default mode and tuned as for speed) and in an in-memory hash table, and a
// full enumeration of the agents beside reading the file with read() in
// blocks of the scan's size. See README.md for how to read the figures.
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
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_record.h"
#include "drbatch/nodedb/testing/node_db_test_util.h"
#include "platform/linux/machine.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using drbatch::NodeInfo;
using drbatch::NodeRecord;

// Database sizes; the largest is the most the indexes hold.
constexpr int kSizes[] = {1000, 10000, 40000};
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

// The server directory of a database of `nodes` nodes.
std::string ServerDir(int nodes) { return "C:\\S" + std::to_string(nodes); }

// A temporary machine whose C:\S<nodes> directories hold the node databases,
// each with a product directory of \\SRV1\VOL\PALIMAR, so every stored node
// directory is relocated as on a real server; and the same nodes in SQLite.
class BenchMachine {
 public:
  BenchMachine() {
    std::string pattern = (fs::temp_directory_path() / "node-list-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    root_ = pattern;
    fs::create_directories(root_ + "/machine");
    std::ofstream(root_ + "/machine/machine.ini")
        << "[System]\nModuleDir=C:\\BIN\n[Drives]\nC=" << root_ << "/c,fixed\n";
    setenv("PALIMAR_MACHINE", (root_ + "/machine").c_str(), 1);
    platform::ReloadMachine();
    for (int nodes : kSizes) {
      const std::string dir = root_ + "/c/S" + std::to_string(nodes);
      fs::create_directories(dir + "/PEER");
      std::ofstream(dir + "/PLCOMMON.INI") << "[Palimar]\r\nProductDir=\\\\SRV1\\VOL\\PALIMAR\r\n";
      std::vector<NodeRecord> records;
      for (int k = 0; k < nodes; ++k) records.push_back(BenchRecord(k));
      if (drbatch::test::WriteNodeDatabase(ServerDir(nodes) + "\\", records).size() !=
          records.size()) {
        throw std::runtime_error("cannot write the node database");
      }
      WriteSqlite(SqliteFile(nodes), records);
    }
  }
  ~BenchMachine() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;

  std::string DbFile(int nodes) const {
    return root_ + "/c/S" + std::to_string(nodes) + "/PEER/PLWNODE.DB";
  }
  std::string SqliteFile(int nodes) const {
    return root_ + "/nodes" + std::to_string(nodes) + ".sqlite";
  }

 private:
  static void WriteSqlite(const std::string& file, const std::vector<NodeRecord>& records) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite");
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
std::vector<std::string> LookupOrder(int nodes) {
  std::vector<std::string> names;
  for (int k = 0; k < nodes; ++k) names.push_back(NetworkName(k));
  std::shuffle(names.begin(), names.end(), std::mt19937(42));
  return names;
}

// The names a lookup of the node list finds, in lookup order. When the
// keys fill the index's buckets, a key that wrapped around to the front
// before the file grew past its bucket is out of reach of lookups; only
// reachable nodes are timed, by every side, and the rest are counted.
const std::vector<std::string>& ReachableNames(int nodes) {
  static std::map<int, std::vector<std::string>> cache;
  auto [it, added] = cache.try_emplace(nodes);
  if (added) {
    drbatch::CNodeList list(ServerDir(nodes), "", true, 0);
    NodeInfo info;
    if (list.Open()) {
      for (const std::string& name : LookupOrder(nodes)) {
        if (list.FindByNetworkName(info, name)) it->second.push_back(name);
      }
    }
  }
  return it->second;
}

// ---- lookup by network name ----

void BM_FindByNetworkName(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  drbatch::CNodeList list(ServerDir(nodes), "", true, 0);
  if (!list.Open()) {
    state.SkipWithError(list.GetError().c_str());
    return;
  }
  const std::vector<std::string>& names = ReachableNames(nodes);
  state.counters["unreachable"] = static_cast<double>(nodes - static_cast<int>(names.size()));
  NodeInfo info;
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

// A point query of the same rows in SQLite, through a unique index without
// regard to case with a prepared statement stepped and reset per lookup;
// the row's texts are copied out as the node list copies its record.
void TimeSqliteLookups(benchmark::State& state, bool tuned) {
  const int nodes = static_cast<int>(state.range(0));
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(g_machine->SqliteFile(nodes).c_str(), &db,
                      SQLITE_OPEN_READONLY | (tuned ? SQLITE_OPEN_NOMUTEX : 0),
                      nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the SQLite file");
    sqlite3_close(db);
    return;
  }
  if (tuned) {
    // At its best: the file mapped whole (no read() per page), and one read
    // transaction around all lookups (no lock taken nor header page checked
    // per statement).
    sqlite3_exec(db, "PRAGMA mmap_size = 1073741824; BEGIN; SELECT count(*) FROM nodes;",
                 nullptr, nullptr, nullptr);
  }
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT nodeName, server, installDir, nodeDir, flags FROM nodes "
                     "WHERE networkName = ?",
                     -1, &select, nullptr);
  const std::vector<std::string>& names = ReachableNames(nodes);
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
  if (tuned) sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}

// Peer: SQLite as it opens, each statement its own transaction.
void BM_Peer_SqliteDefault(benchmark::State& state) { TimeSqliteLookups(state, false); }

// Peer: SQLite tuned for lookups.
void BM_Peer_SqliteTuned(benchmark::State& state) { TimeSqliteLookups(state, true); }

// The limit: the records in memory, each beside its upper-cased key in an
// open-addressed table of a power of two entries at most half full. A
// lookup upper-cases the name, hashes it, probes, and makes NodeInfo as the
// node list does; no file, no relocation, no second place to look.
class UpperKeyTable {
 public:
  explicit UpperKeyTable(const std::vector<NodeRecord>& records) {
    size_t capacity = 16;
    while (capacity < records.size() * 2) capacity *= 2;
    entries_.resize(capacity);
    mask_ = capacity - 1;
    for (const NodeRecord& record : records) {
      Key key;
      if (!UpperCase(drbatch::FieldText(record.szNetworkName), key)) continue;
      size_t slot = Hash(key) & mask_;
      while (entries_[slot].used) slot = (slot + 1) & mask_;
      entries_[slot].used = true;
      entries_[slot].key = key;
      entries_[slot].record = record;
    }
  }

  const NodeRecord* Find(std::string_view name) const {
    Key key;
    if (!UpperCase(name, key)) return nullptr;
    for (size_t slot = Hash(key) & mask_;; slot = (slot + 1) & mask_) {
      const Entry& entry = entries_[slot];
      if (!entry.used) return nullptr;
      if (std::memcmp(entry.key.bytes, key.bytes, sizeof key.bytes) == 0) return &entry.record;
    }
  }

 private:
  struct Key {
    char bytes[sizeof(NodeRecord::szNetworkName)] = {};
  };
  struct Entry {
    Key key;
    bool used = false;
    NodeRecord record{};
  };

  static bool UpperCase(std::string_view name, Key& key) {
    if (name.size() >= sizeof key.bytes) return false;
    for (size_t i = 0; i < name.size(); ++i) key.bytes[i] = platform::ToUpper1252(name[i]);
    return true;
  }
  static size_t Hash(const Key& key) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : key.bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<size_t>(hash);
  }

  std::vector<Entry> entries_;
  size_t mask_ = 0;
};

void BM_Peer_HashTable(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  std::vector<NodeRecord> records;
  for (int k = 0; k < nodes; ++k) records.push_back(BenchRecord(k));
  const UpperKeyTable table(records);
  records.clear();
  drbatch::CNodeList list(ServerDir(nodes), "", true, 0);  // for its NodeInfo copy only
  const std::vector<std::string>& names = ReachableNames(nodes);
  NodeInfo info;
  size_t next = 0;
  for (auto _ : state) {
    const NodeRecord* record = table.Find(names[next]);
    if (!record) {
      state.SkipWithError("a node was not found");
      return;
    }
    list.RecordToInfo(*record, info);
    benchmark::DoNotOptimize(info.wType);
    next = (next + 1) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- full enumeration ----

void BM_EnumerateAgents(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  drbatch::CNodeList list(ServerDir(nodes), "", true, 0);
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
  const int nodes = static_cast<int>(state.range(0));
  std::vector<char> block(drbatch::kScanBufferSize);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = open(g_machine->DbFile(nodes).c_str(), O_RDONLY);
    ssize_t got = 0;
    while ((got = read(fd, block.data(), block.size())) > 0) bytes += got;
    close(fd);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * nodes);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int nodes : kSizes) b->Arg(nodes);
}

BENCHMARK(BM_FindByNetworkName)->Apply(Sizes);
BENCHMARK(BM_Peer_SqliteTuned)->Apply(Sizes);
BENCHMARK(BM_Peer_SqliteDefault)->Apply(Sizes);
BENCHMARK(BM_Peer_HashTable)->Apply(Sizes);
BENCHMARK(BM_EnumerateAgents)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_RawRead)->Apply(Sizes)->Unit(benchmark::kMillisecond);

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
