// Short-name aliases in a crowded directory: alias assignment for many long
// names sharing a prefix, and a directory search, a listing and a lookup by
// alias in a directory of such names, each beside the peer that does the
// nearest job without aliases. See README.md for how to read the figures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "platform/dos/short_name.h"
#include "platform/env.h"
#include "platform/linux/dir_listing.h"
#include "platform/linux/machine.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// Directory sizes: the 20,000 and a tenth of it, so that the
// growth from one to the other shows whether the cost is linear.
constexpr int kSizes[] = {2000, 20000};

// "Quarterly report 00001.txt", ...: every name has the alias stem QUARTE,
// and the numbering keeps them in sorted order.
std::vector<std::string> CrowdedNames(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Quarterly report %05d.txt", i);
    names.emplace_back(name);
  }
  return names;
}

std::string CrowdDirName(int count) { return "crowd" + std::to_string(count); }

// A temporary machine whose C: holds one crowded directory of each size,
// made current through $PALIMAR_MACHINE for the run and removed after it.
class CrowdedMachine {
 public:
  CrowdedMachine() {
    std::string pattern = (fs::temp_directory_path() / "short-name-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    root_ = pattern;
    fs::create_directories(root_ + "/machine");
    std::ofstream ini(root_ + "/machine/machine.ini");
    ini << "[Drives]\nC=" << root_ << "/c,fixed\n";
    ini.close();
    for (int count : kSizes) {
      std::string dir = DriveC() + "/" + CrowdDirName(count);
      fs::create_directories(dir);
      for (const std::string& name : CrowdedNames(count)) std::ofstream(dir + "/" + name);
    }
    setenv("PALIMAR_MACHINE", (root_ + "/machine").c_str(), 1);
    platform::ReloadMachine();
  }
  ~CrowdedMachine() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  CrowdedMachine(const CrowdedMachine&) = delete;
  CrowdedMachine& operator=(const CrowdedMachine&) = delete;

  std::string DriveC() const { return root_ + "/c"; }

 private:
  std::string root_;
};

const CrowdedMachine* g_machine = nullptr;

int Count(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

std::string CrowdDir(const benchmark::State& state) {
  return g_machine->DriveC() + "/" + CrowdDirName(Count(state));
}

void Names(benchmark::State& state, int count) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

// ---- alias assignment (pure) ----

void BM_AssignAliases(benchmark::State& state) {
  std::vector<std::string> names = CrowdedNames(Count(state));
  for (auto _ : state) {
    std::vector<std::string> aliases = platform::AssignAliases(names);
    benchmark::DoNotOptimize(aliases.data());
  }
  Names(state, Count(state));
}

// Peer: the least that any scheme keeping names unique without regard to
// case does, a hash set of the upper-cased names.
void BM_Peer_UpperCaseNameSet(benchmark::State& state) {
  std::vector<std::string> names = CrowdedNames(Count(state));
  for (auto _ : state) {
    std::unordered_set<std::string> set;
    set.reserve(names.size());
    for (const std::string& name : names) set.insert(platform::ToUpper1252(name));
    benchmark::DoNotOptimize(set.size());
  }
  Names(state, Count(state));
}

// ---- the directory ----

// FindFirstFile/next over "*.*": every entry with its details and alias.
void BM_FindFirstFileNext(benchmark::State& state) {
  const std::string pattern = "C:\\" + CrowdDirName(Count(state)) + "\\*.*";
  for (auto _ : state) {
    platform::FindData entry;
    platform::WinError error = platform::kErrorSuccess;
    std::unique_ptr<platform::DirSearch> search =
        platform::DefaultEnv().FindFirstFile(pattern, entry, error);
    int found = 0;
    if (search) {
      do {
        ++found;
      } while (search->Next(entry));
    }
    if (found != Count(state) + 2) state.SkipWithError("the search missed entries");
  }
  Names(state, Count(state));
}

// Peer of the search: a listing with each entry's status, as "ls -l" makes.
void BM_Peer_DirectoryIteratorWithStatus(benchmark::State& state) {
  const fs::path dir = CrowdDir(state);
  for (auto _ : state) {
    int found = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      benchmark::DoNotOptimize(entry.symlink_status());
      ++found;
    }
    if (found != Count(state)) state.SkipWithError("the listing missed entries");
  }
  Names(state, Count(state));
}

// The listing that search and path resolution share: names, sorted, aliases.
void BM_ListDirectory(benchmark::State& state) {
  const std::string dir = CrowdDir(state);
  for (auto _ : state) {
    std::vector<platform::ListedName> entries;
    if (platform::ListDirectory(dir, entries) != 0 ||
        entries.size() != static_cast<size_t>(Count(state))) {
      state.SkipWithError("the listing failed");
    }
    benchmark::DoNotOptimize(entries.data());
  }
  Names(state, Count(state));
}

// Peer of the listing and of a lookup by alias: the names alone.
void BM_Peer_DirectoryIterator(benchmark::State& state) {
  const fs::path dir = CrowdDir(state);
  for (auto _ : state) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    benchmark::DoNotOptimize(names.data());
  }
  Names(state, Count(state));
}

// Path resolution of one name given by its alias: a miss of the exact
// spelling, so the directory is read and its aliases assigned.
void BM_ResolveByAlias(benchmark::State& state) {
  const std::vector<std::string> names = CrowdedNames(Count(state));
  const std::string alias = platform::AssignAliases(names).back();
  const std::string path = "C:\\" + CrowdDirName(Count(state)) + "\\" + alias;
  const std::string expected = CrowdDir(state) + "/" + names.back();
  for (auto _ : state) {
    std::optional<std::string> linuxPath = platform::ResolveWindowsPath(path);
    if (!linuxPath || *linuxPath != expected) state.SkipWithError("the alias did not resolve");
  }
  Names(state, Count(state));
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  for (int count : kSizes) benchmark->Arg(count);
  benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AssignAliases)->Apply(Sizes);
BENCHMARK(BM_Peer_UpperCaseNameSet)->Apply(Sizes);
BENCHMARK(BM_FindFirstFileNext)->Apply(Sizes);
BENCHMARK(BM_Peer_DirectoryIteratorWithStatus)->Apply(Sizes);
BENCHMARK(BM_ListDirectory)->Apply(Sizes);
BENCHMARK(BM_ResolveByAlias)->Apply(Sizes);
BENCHMARK(BM_Peer_DirectoryIterator)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CrowdedMachine machine;
  g_machine = &machine;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
