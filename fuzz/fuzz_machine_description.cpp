// Arbitrary machine descriptions set up as 'palimar machine init --from'
// sets them up. The input is machine.ini, then, after a line "--registry--",
// registry.ini. Beyond "no crash": a description that is taken writes a
// machine.ini whose drives are the description's letters, each once, C:
// among them; one that is refused says why on the error stream.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/scratch_base.h"
#include "platform/hive/registry_hive.h"
#include "platform/registry.h"
#include "tools/command.h"
#include "tools/machine_commands.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
  static const fs::path dir = [] {
    const fs::path scratch(MakeScratchDir("fuzz-machine"));
    std::error_code ec;
    fs::create_directories(scratch / "desc", ec);
    // The machine the command sets up is this process's machine from the
    // start, so that the registry below is the scratch machine's.
    setenv("PALIMAR_MACHINE", (scratch / "machine").c_str(), 1);
    return scratch;
  }();
  return dir;
}

// Each input gets a fresh registry, as a new machine has: kept from input to
// input, the hives would grow with every value imported so far, each value
// of an input would rewrite all of them, and what an input does would depend
// on the inputs before it. The root hive files go, which the registry reads
// as empty roots (removing the folder would cost a directory walk an
// input), and a look at each root drops the tree it held: memory an input
// leaves allocated makes libFuzzer run it again to look for a leak.
void EmptyRegistry() {
  static constexpr platform::RegKey kRoots[] = {platform::kHkeyCurrentUser,
                                                platform::kHkeyLocalMachine, platform::kHkeyUsers,
                                                platform::kHkeyCurrentConfig};
  platform::Registry& registry = platform::DefaultRegistry();
  static const std::vector<std::string> files = [&registry] {
    std::vector<std::string> paths;
    auto* hives = dynamic_cast<platform::HiveRegistry*>(&registry);
    if (!hives) abort();
    for (const platform::RegKey root : kRoots) paths.push_back(hives->RootHivePath(root));
    return paths;
  }();
  for (const std::string& file : files) unlink(file.c_str());
  for (const platform::RegKey root : kRoots) {
    platform::RegKeyInfo info;
    (void)registry.QueryInfoKey(root, info);
  }
}

// Every letter the description keys a line with ("X=..."), in any
// section, upper case: a drive the command writes must be one of them. Not
// the [Drives] section as the platform's INI reader gives it: the command
// reads its description with a reader of its own, which takes a header such
// as "[Drives][System]" whole and every section named Drives, where the
// platform's takes the first.
std::set<char> DescribedLetters(std::string_view ini) {
  std::set<char> letters;
  std::istringstream lines{std::string(ini)};
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find_first_not_of(" \t\r");
    const size_t equals = line.find('=');
    if (first == std::string::npos || equals == std::string::npos || equals <= first) continue;
    const size_t last = line.find_last_not_of(" \t\r", equals - 1);
    if (last == first) {
      letters.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(line[first]))));
    }
  }
  return letters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSplit = "\n--registry--\n";
  const size_t split = input.find(kSplit);
  const fs::path desc = Scratch() / "desc";
  const fs::path root = Scratch() / "machine";
  WriteScratchFile(desc / "machine.ini", input.substr(0, split));
  if (split != std::string_view::npos) {
    WriteScratchFile(desc / "registry.ini", input.substr(split + kSplit.size()));
  } else {
    unlink((desc / "registry.ini").c_str());
  }
  unlink((root / "machine.ini").c_str());

  std::ostringstream out, err;
  const int rc =
      palimar_tool::RunMachineInit({root.string(), "--from", desc.string(), "--force"}, out, err);
  if (rc == palimar_tool::kExitOk) {
    std::ifstream in(root / "machine.ini", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Each line of the [Drives] it wrote (the command writes one a drive):
    // a letter given twice, a missing C:, or more drives than were named.
    std::set<char> got;
    std::istringstream lines(written);
    bool inDrives = false;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line[0] == '[') {
        inDrives = line == "[Drives]";
      } else if (inDrives && line.size() > 1 && line[1] == '=') {
        if (!got.insert(line[0]).second) abort();
      }
    }
    if (got.count('C') == 0) abort();
    if (got.size() > DescribedLetters(input.substr(0, split)).size()) abort();
  } else if (err.str().empty()) {
    abort();  // refused without saying why
  }
  EmptyRegistry();
  return 0;
}
