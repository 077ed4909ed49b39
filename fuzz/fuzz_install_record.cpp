// Hostile agent and server settings files: the line reader never writes past
// its 4097-byte buffer, and reading a record of either kind never overruns a
// field of the node record, whatever the file holds.
//
// The input is the file itself. It is read once from memory with
// ReadIniLine, then written as WSAGENT.INI and WSAGENT.IIN on a machine of
// its own (a temporary directory as drive C:) and read as both kinds.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "drbatch/base/huge_mem_file.h"
#include "drbatch/nodedb/install_record.h"
#include "drbatch/nodedb/node_record.h"
#include "platform/linux/machine.h"
#include "fuzz/scratch_base.h"

namespace {

// A throw-away machine root whose drive C: is a temporary directory, made
// once per fuzzing process.
const std::string& DriveC() {
  static const std::string root = [] {
    std::string pattern = FuzzScratchBase() + "/fuzz-install-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    static std::string dir = pattern;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    std::string machine = dir + "/machine";
    std::string drive = dir + "/c";
    if (mkdir(machine.c_str(), 0700) != 0 || mkdir(drive.c_str(), 0700) != 0 ||
        mkdir((drive + "/SRV").c_str(), 0700) != 0 ||
        mkdir((drive + "/SRV/NODE").c_str(), 0700) != 0) {
      abort();
    }
    std::ofstream(machine + "/machine.ini") << "[Drives]\nC=" << drive << ",fixed\n";
    setenv("PALIMAR_MACHINE", machine.c_str(), 1);
    platform::ReloadMachine();
    return drive;
  }();
  return root;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Guard bytes after the line buffer catch a write past its end.
void ReadEveryLine(const uint8_t* data, size_t size) {
  drbatch::CHugeMemFile file;
  file.Write(data, size);
  file.Seek(0, platform::SeekFrom::kBegin);
  char line[drbatch::kIniLineBufferSize + 8];
  for (int guard = 0; guard < 8; ++guard) line[drbatch::kIniLineBufferSize + guard] = 0x5A;
  size_t lines = 0;
  while (drbatch::ReadIniLine(file, line)) {
    if (std::memchr(line, 0, drbatch::kIniLineBufferSize) == nullptr) __builtin_trap();
    if (++lines > size + 1) __builtin_trap();  // every line consumes input
  }
  for (int guard = 0; guard < 8; ++guard) {
    if (line[drbatch::kIniLineBufferSize + guard] != 0x5A) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadEveryLine(data, size);

  const std::string& drive = DriveC();
  WriteFile(drive + "/SRV/NODE/WSAGENT.INI", data, size);
  WriteFile(drive + "/SRV/NODE/WSAGENT.IIN", data, size);
  for (bool agent : {true, false}) {
    drbatch::NodeRecord record{};
    if (drbatch::ReadInstallRecord("C:\\SRV\\", "NODE", record, agent) && agent) {
      drbatch::FixAgentRecord(record, "PC1", "C:\\SRV\\");
    }
  }
  return 0;
}
