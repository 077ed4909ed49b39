// The regeneration of a node list's missing database or index files, run by
// the list's open when it is local.
#pragma once

namespace drbatch {

class CNodeList;

// Writes the missing files of `list` (only the four indexes when
// `indexesOnly`); returns 1 when the run finished, any other value when it
// did not. The list is left closed; its error text says what failed.
int RunNodeRebuild(CNodeList& list, bool indexesOnly);

}  // namespace drbatch
