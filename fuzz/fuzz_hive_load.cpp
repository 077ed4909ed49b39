// Arbitrary bytes as a hive file: reading must fail cleanly or give a tree
// that can be written back (only a full disk may refuse it) and read again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/scratch_base.h"
#include "platform/byte_order.h"
#include "platform/hive/hive_file.h"
#include "platform/hive/hive_format.h"

namespace {

std::string ScratchPath(const char* name) {
  return FuzzScratchBase() + "/fuzz_hive_load-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = ScratchPath("in");
  static const std::string output = ScratchPath("out");
  // Most inputs would stop at the header checksum: give them a valid one so
  // mutations reach the cells behind it, unless a bit of the unused header
  // padding asks for the checksum as it is.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= sizeof(platform::hive::BaseBlock) && !(bytes[0x200] & 1)) {
    platform::hive::BaseBlock block;
    std::memcpy(&block, bytes.data(), sizeof block);
    platform::StoreLe32(&bytes[0x1FC], platform::hive::BaseBlockChecksum(block));
  }
  if (!WriteScratchFile(input, bytes)) return 0;

  std::unique_ptr<platform::hive::Key> tree;
  if (platform::hive::ReadHiveFile(input, tree) == platform::kErrorSuccess) {
    const platform::WinError written =
        platform::hive::WriteHiveFile(*tree, output, platform::hive::WriteMode::kReplace);
    // We accepted a hive whose changes could not be saved.
    if (written != platform::kErrorSuccess && written != platform::kErrorDiskFull) std::abort();
    if (written == platform::kErrorSuccess) {
      std::unique_ptr<platform::hive::Key> again;
      // We wrote a hive we cannot read.
      if (platform::hive::ReadHiveFile(output, again) != platform::kErrorSuccess) std::abort();
    }
  }
  unlink(input.c_str());
  unlink(output.c_str());
  return 0;
}
