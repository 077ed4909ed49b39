// The import list "PEER.LST" below a server directory: plain text, one
// agent node a line, ended by a line feed (a carriage return before it is
// dropped). A line holds comma-separated fields:
//
//   node name (31), network name (8), install name (64), install
//   directory (260), type number (decimal, the NodeInfo wType)
//
// A field longer than its room is cut to it; a line of more than 4095
// characters is skipped whole rather than read in pieces, since a piece
// would make a node of the middle of a line. A line is usable when it has
// at least four fields; a last line without a line feed is not read.
#pragma once

#include <cstddef>
#include <string_view>

#include "drbatch/nodedb/node_record.h"

namespace drbatch {

class CHugeMemFile;

constexpr char kPeerListFileName[] = "PEER.LST";
constexpr size_t kPeerLineBufferSize = 4096;  // line + terminator
constexpr size_t kMaxPeerLineLength = kPeerLineBufferSize - 1;
constexpr int kPeerLineMinFields = 4;

// Splits one line into `info`, which the caller has zeroed: characters go
// to the first four fields in turn, the fifth field's number is converted
// as atoi converts it and stored in 16 bits, and the rest of the line is
// ignored. A carriage return, a line feed or a NUL ends the line. Returns
// the number of fields seen (commas + 1, at most 5).
int ParsePeerLine(std::string_view line, NodeInfo& info);

// Deliver the next usable line of `file` into `info` (zeroed first):
// ReadFirstPeerLine starts at the beginning, ReadNextPeerLine goes on from
// the current position. Lines with fewer than four fields are passed over.
// False at the end of the data.
bool ReadFirstPeerLine(NodeInfo& info, CHugeMemFile& file);
bool ReadNextPeerLine(NodeInfo& info, CHugeMemFile& file);

}  // namespace drbatch
