/*
 * Tests the precedence order with one case per rule, including unsigned order and unsigned name
 * bytes. It also checks that repeated sorted insertion keeps the record pointers and their names
 * aligned.
 */
#include "drbatch/groups/group_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace drbatch {
namespace {

// Builds a record by value; the tests set only name, flags and order.
CGroupRecord Group(const char* name, uint32_t flags, uint32_t order) {
  CGroupRecord group;
  group.m_strName = name;
  group.m_dwFlags = flags;
  group.m_dwOrder = order;
  return group;
}

TEST(CompareGroups, PrecedenceRules) {
  // Each case names the rule it shows. 0x40 and 0x20 are the tie-first and tie-last bits, and
  // 0x100 is a bit the comparison does not read.
  struct Case {
    const char* what;
    CGroupRecord a, b;
    int expected;
  } cases[] = {
      {"kind before order", Group("B", kGroupUser, 5), Group("A", kGroupComputer, 0), -1},
      {"kind before name", Group("B", kGroupUser, 0), Group("A", kGroupComputer, 0), -1},
      {"computer after user", Group("A", kGroupComputer, 0), Group("B", kGroupUser, 9), 1},
      {"order", Group("Z", kGroupUser, 1), Group("A", kGroupUser, 2), -1},
      {"order unsigned", Group("A", kGroupUser, 0x80000000u), Group("B", kGroupUser, 1), 1},
      {"0x40 before 0x20", Group("Z", kGroupUser | 0x40, 1), Group("A", kGroupUser | 0x20, 1), -1},
      {"0x20 after 0x40", Group("A", kGroupUser | 0x20, 1), Group("Z", kGroupUser | 0x40, 1), 1},
      {"both tie bits on one side", Group("B", kGroupUser | 0x60, 1),
       Group("A", kGroupUser | 0x60, 1), 1},
      {"tie bits only against each other", Group("B", kGroupUser | 0x40, 1),
       Group("A", kGroupUser, 1), 1},
      {"name bytes unsigned", Group("\xe9", kGroupUser, 0), Group("z", kGroupUser, 0), 1},
      {"name case", Group("a", kGroupUser, 0), Group("B", kGroupUser, 0), 1},
      {"equal", Group("A", kGroupUser | 0x100, 3), Group("A", kGroupUser, 3), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareGroups(c.a, c.b), c.expected) << c.what;
  }
}

TEST(InsertSorted, KeepsBothArraysInOrderAndPutsEqualsFirst) {
  std::vector<CGroupRecord> records = {
      Group("C3", kGroupComputer, 3), Group("U2", kGroupUser, 2), Group("C1", kGroupComputer, 1),
      Group("U1", kGroupUser, 1),     Group("U2", kGroupUser, 2), Group("U0", kGroupUser, 0),
  };
  std::vector<CGroupRecord*> groups;
  std::vector<std::string> names;
  // Inserted in index order, the records end as U0, U1, both U2 with key4 ahead of key1 (equals go
  // first), then C1 and C3.
  for (size_t i = 0; i < records.size(); ++i) {
    InsertSorted(&records[i], "key" + std::to_string(i), groups, names);
  }
  ASSERT_EQ(groups.size(), records.size());
  EXPECT_EQ(names, (std::vector<std::string>{"key5", "key3", "key4", "key1", "key2", "key0"}));
  for (size_t i = 0; i < groups.size(); ++i) {
    // Each name's number is the index of the record it was inserted with, so the pointer at each
    // position must match that record.
    EXPECT_EQ(groups[i], &records[std::stoul(names[i].substr(3))]) << i;
  }
}

}  // namespace
}  // namespace drbatch
