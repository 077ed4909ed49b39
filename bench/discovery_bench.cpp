// The discovery commands against the outside tools that do the nearest job:
// FindDirectory over trees of 10,000, 100,000 and 1,000,000 files (10 in each
// lower directory) against `find DIR -name NAME -type f -print -quit`, and
// GetFileInfo's Contains on a 200 MB text file against `grep -F -i -m1`. See
// README.md for the figures.
//
// Both sides are timed in processor time (user and system), ours as this
// thread's and the tool's as its child process's, so that the ratio holds on
// a machine shared with other work; the tool's start-up is part of its time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "pkbatch/batch_edit.h"
#include "pkbatch/testing/fake_host.h"
#include "platform/linux/machine.h"

namespace {

namespace fs = std::filesystem;

// A tree of `files` files: top directories of 100 subdirectories each, 10
// files in each subdirectory.
constexpr int kSubDirectories = 100;
constexpr int kFilesPerDirectory = 10;
constexpr int kTreeSizes[] = {10000, 100000, 1000000};
constexpr size_t kBigFileBytes = size_t{200} << 20;

// A temporary machine whose C: holds a tree of `files` files, or (with 0)
// the big file, made current through $PALIMAR_MACHINE while its benchmarks
// run and removed after the run.
class DiscoveryMachine {
 public:
  explicit DiscoveryMachine(int files) {
    std::string pattern = (fs::temp_directory_path() / "discovery-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    root_ = pattern;
    fs::create_directories(root_ + "/machine");
    fs::create_directories(DriveC());
    std::ofstream(root_ + "/machine/machine.ini") << "[Drives]\nC=" << DriveC() << ",fixed\n";
    const int topDirectories = files / (kSubDirectories * kFilesPerDirectory);
    for (int top = 0; top < topDirectories; ++top) {
      for (int sub = 0; sub < kSubDirectories; ++sub) {
        const std::string dir = Tree() + "/T" + std::to_string(top) + "/S" + std::to_string(sub);
        fs::create_directories(dir);
        for (int file = 0; file < kFilesPerDirectory; ++file) {
          std::ofstream(dir + "/FILE" + std::to_string(file) + ".DAT");
        }
      }
    }
    if (files == 0) {
      // Lines of 80 characters without the text looked for; the last one has it.
      std::ofstream big(BigFile(), std::ios::binary);
      const std::string line =
          "The quick brown fox jumps over the lazy dog while packages install quietly.\r\n";
      for (size_t written = 0; written < kBigFileBytes; written += line.size()) big << line;
      big << "the NEEDLE is here\r\n";
    }
  }
  ~DiscoveryMachine() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  DiscoveryMachine(const DiscoveryMachine&) = delete;
  DiscoveryMachine& operator=(const DiscoveryMachine&) = delete;

  void MakeCurrent() const {
    setenv("PALIMAR_MACHINE", (root_ + "/machine").c_str(), 1);
    platform::ReloadMachine();
  }
  std::string DriveC() const { return root_ + "/c"; }
  std::string Tree() const { return DriveC() + "/TREE"; }
  std::string BigFile() const { return DriveC() + "/BIG.TXT"; }

 private:
  std::string root_;
};

// The machine of a tree of `files` files (0: the big file's), made on first
// use and current.
const DiscoveryMachine& Machine(int files) {
  static std::map<int, std::unique_ptr<DiscoveryMachine>> machines;
  std::unique_ptr<DiscoveryMachine>& machine = machines[files];
  if (!machine) machine = std::make_unique<DiscoveryMachine>(files);
  machine->MakeCurrent();
  return *machine;
}

double ThreadSeconds() {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ChildSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const struct timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a shell command and returns its first line of output.
std::string FirstLine(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char buffer[4096] = {};
  std::string line = fgets(buffer, sizeof buffer, pipe) ? buffer : "";
  while (fgets(buffer, sizeof buffer, pipe)) {
  }
  pclose(pipe);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// One member call on a fresh object; the answer it stored.
std::string Answer(pkbatch::DISPID id, const std::string& text) {
  pkbatch::test::FakeHost host;
  pkbatch::CBatchEdit* edit = nullptr;
  if (pkbatch::CBatchEdit::Create(pkbatch::CLSID_CBatchEdit, reinterpret_cast<void**>(&edit)) !=
      0) {
    return "<no object>";
  }
  platform::com::VARIANT client{};
  client.vt = platform::com::VT_UNKNOWN;
  client.punkVal = host.unknown();
  platform::com::DISPID named = platform::com::DISPID_PROPERTYPUT;
  platform::com::DISPPARAMS put{&client, &named, 1, 1};
  edit->Invoke(pkbatch::DISPID_Client, platform::com::IID_NULL, 0,
               platform::com::DISPATCH_PROPERTYPUTREF, &put, nullptr, nullptr, nullptr);
  if (id == pkbatch::DISPID_FindDirectory) {
    (void)edit->FindDirectory(text);
  } else {
    (void)edit->GetFileInfo(text);
  }
  edit->Release();
  return host.sets.empty() ? "<nothing>" : host.sets.back().value;
}

// The target is in no directory, so both walk the whole tree: the order in
// which each visits directories (ours sorted, find's as the file system
// lists them) cannot favour either.
constexpr const char* kAbsentTarget = "ABSENT.TXT";

void BM_FindDirectory(benchmark::State& state) {
  Machine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const double start = ThreadSeconds();
    const std::string found =
        Answer(pkbatch::DISPID_FindDirectory, std::string("V, ") + kAbsentTarget);
    state.SetIterationTime(ThreadSeconds() - start);
    if (!found.empty()) state.SkipWithError(("unexpected answer " + found).c_str());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Peer_Find(benchmark::State& state) {
  const DiscoveryMachine& machine = Machine(static_cast<int>(state.range(0)));
  const std::string command =
      "find '" + machine.DriveC() + "' -name '" + kAbsentTarget + "' -type f -print -quit";
  for (auto _ : state) {
    const double start = ChildSeconds();
    const std::string found = FirstLine(command);
    state.SetIterationTime(ChildSeconds() - start);
    if (!found.empty()) state.SkipWithError("find answered otherwise");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GetFileInfoContains(benchmark::State& state) {
  Machine(0);
  for (auto _ : state) {
    const double start = ThreadSeconds();
    const std::string line =
        Answer(pkbatch::DISPID_GetFileInfo, "V, C:\\BIG.TXT, Contains, needle, Line");
    state.SetIterationTime(ThreadSeconds() - start);
    if (line != "the NEEDLE is here") state.SkipWithError(("unexpected answer " + line).c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kBigFileBytes));
}

void BM_Peer_Grep(benchmark::State& state) {
  const std::string command = "grep -F -i -m1 needle '" + Machine(0).BigFile() + "'";
  for (auto _ : state) {
    const double start = ChildSeconds();
    const std::string line = FirstLine(command);
    state.SetIterationTime(ChildSeconds() - start);
    if (line.rfind("the NEEDLE", 0) != 0) state.SkipWithError("grep answered otherwise");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kBigFileBytes));
}

void TreeSizes(benchmark::internal::Benchmark* b) {
  for (int files : kTreeSizes) b->Arg(files);
}

BENCHMARK(BM_FindDirectory)->Apply(TreeSizes)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_Find)->Apply(TreeSizes)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFileInfoContains)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_Grep)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
