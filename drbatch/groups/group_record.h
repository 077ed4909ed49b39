// The caller's description of a group, as the precedence store reads it
// and writes its number back: one record a group, in a map keyed by group
// name that holds pointers to the caller's records.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "drbatch/base/text_field.h"

namespace drbatch {

// m_dwFlags bits.
constexpr uint32_t kGroupUser = 0x2;
constexpr uint32_t kGroupComputer = 0x4;
constexpr uint32_t kGroupTieFirst = 0x40;  // before an equal group with kGroupTieLast
constexpr uint32_t kGroupTieLast = 0x20;

struct CGroupRecord {
  CTextField m_strName;             // the name written into the hive
  std::set<std::string> m_members;  // only membership is tested; exact names
  uint32_t m_dwFlags = 0;           // other bits than the above are not read
  uint32_t m_dwOrder = 0;           // position among groups of its kind; lower first
  uint32_t m_dwKey = 0;             // the group's number in the hive; 0 = none yet
};

using CGroupMap = std::map<std::string, CGroupRecord*>;

}  // namespace drbatch
