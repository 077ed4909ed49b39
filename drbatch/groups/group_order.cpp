/*
 * Implements group precedence: CompareGroups ranks two records, and InsertSorted uses it to keep a
 * pointer array and a parallel name array sorted together. Both arrays are grown before either one
 * changes, so they stay the same length.
 */
#include "drbatch/groups/group_order.h"

#include <cstring>
#include <new>

namespace drbatch {

int CompareGroups(const CGroupRecord& a, const CGroupRecord& b) {
  const bool aUser = a.m_dwFlags & kGroupUser;
  const bool bUser = b.m_dwFlags & kGroupUser;
  if (aUser != bUser) return aUser ? -1 : 1;
  if (a.m_dwOrder != b.m_dwOrder) return a.m_dwOrder < b.m_dwOrder ? -1 : 1;
  // These checks run only after kind and order are equal, so the tie bits only break ties between
  // groups of the same order.
  if ((a.m_dwFlags & kGroupTieLast) && (b.m_dwFlags & kGroupTieFirst)) return 1;
  if ((a.m_dwFlags & kGroupTieFirst) && (b.m_dwFlags & kGroupTieLast)) return -1;
  const int byName = std::strcmp(a.m_strName.GetText(), b.m_strName.GetText());
  return byName < 0 ? -1 : byName > 0 ? 1 : 0;
}

void InsertSorted(CGroupRecord* group, const std::string& name, std::vector<CGroupRecord*>& groups,
                  std::vector<std::string>& names) {
  size_t low = 0, high = groups.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    // The search passes only strictly greater elements, so it lands before the first equal one. A
    // newly inserted group therefore goes ahead of groups equal to it.
    if (CompareGroups(*group, *groups[middle]) > 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // Everything that can fail happens before either array changes.
  std::string copy;
  try {
    copy = name;
    groups.reserve(groups.size() + 1);
    names.reserve(names.size() + 1);
  } catch (const std::bad_alloc&) {
    return;
  }
  groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(low), group);
  names.insert(names.begin() + static_cast<std::ptrdiff_t>(low), std::move(copy));
}

}  // namespace drbatch
