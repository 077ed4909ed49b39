#include "drbatch/nodedb/node_rebuild_run.h"

#include "drbatch/nodedb/node_list.h"
#include "drbatch/nodedb/node_rebuild.h"

namespace drbatch {

int RunNodeRebuild(CNodeList& list, bool indexesOnly) {
  CNodeRebuild job(indexesOnly);
  job.m_pNodeList = &list;
  // The open saw a file missing before it had the lock; what is missing
  // is decided again once it has it.
  job.SetOnlyIfMissing(true);
  return job.Run();
}

}  // namespace drbatch
