// Arbitrary bytes as the import list "PEER.LST", read line by line as the
// rebuild reads it. Beyond "no crash": every node delivered has each field
// ended within its room, names a network name found in the input, comes from
// a line ended by a line feed, and the reading ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "drbatch/base/huge_mem_file.h"
#include "drbatch/nodedb/node_record.h"
#include "drbatch/nodedb/peer_list.h"

namespace {

template <size_t N>
bool Ended(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  drbatch::CHugeMemFile file;
  if (size > 0) file.Write(data, size);
  size_t lineFeeds = 0;
  for (char c : text) lineFeeds += c == '\n';
  size_t delivered = 0;
  drbatch::NodeInfo info;
  for (bool more = drbatch::ReadFirstPeerLine(info, file); more;
       more = drbatch::ReadNextPeerLine(info, file)) {
    // More nodes than ended lines: a line was read twice or in pieces.
    if (++delivered > lineFeeds) std::abort();
    if (!Ended(info.szNetworkName) || !Ended(info.szNodeName) || !Ended(info.szServer) ||
        !Ended(info.szInstallDir)) {
      std::abort();
    }
    if (text.find(info.szNetworkName) == std::string_view::npos) std::abort();
  }
  return 0;
}
