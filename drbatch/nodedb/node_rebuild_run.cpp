#include "drbatch/nodedb/node_rebuild_run.h"

#include "drbatch/nodedb/node_list.h"

namespace drbatch {

// Stands in until the regeneration is built: a list whose files are missing
// cannot be opened.
int RunNodeRebuild(CNodeList& list, bool /*indexesOnly*/) {
  list.SetError("The node database must be rebuilt.");
  return 2;
}

}  // namespace drbatch
