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
  const int result = job.Run();
  // A run that ended without its files in place fails the open with the
  // run's own error text; the open would otherwise replace it with that of
  // the file it then cannot find.
  return result == CNodeRebuild::kRunFinished && !job.Succeeded() ? CNodeRebuild::kRunNotFinished
                                                                  : result;
}

}  // namespace drbatch
