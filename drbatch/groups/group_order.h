// The precedence order of groups: user groups before computer groups, then
// by order, then a group with the first tie bit before one with the last,
// then by name byte by byte (unsigned, as strcmp compares).
#pragma once

#include <string>
#include <vector>

#include "drbatch/groups/group_record.h"

namespace drbatch {

// -1 when `a` comes first, 1 when `b` does, 0 when kind, order, tie bits
// and name are all equal.
int CompareGroups(const CGroupRecord& a, const CGroupRecord& b);

// Inserts `group` into `groups` (ascending, by bisection), before any group
// equal to it, and `name` at the same position of `names`. Out of memory
// ends the insertion with both arrays unchanged.
void InsertSorted(CGroupRecord* group, const std::string& name, std::vector<CGroupRecord*>& groups,
                  std::vector<std::string>& names);

}  // namespace drbatch
