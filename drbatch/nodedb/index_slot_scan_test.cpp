#include "drbatch/nodedb/index_slot_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace drbatch {
namespace {

constexpr uint32_t kCheck = 0x1234;
constexpr IndexSlot kOther{640, kCheck + 1};       // taken by a key of another check
constexpr IndexSlot kCandidate{1280, kCheck};      // taken, the same check
constexpr IndexSlot kUnused{kSlotUnused, kCheck};  // free, whatever its check
constexpr IndexSlot kRemoved{kSlotRemoved, kCheck};

TEST(FindStopSlot, FindsTheOneStopAtEveryPositionOfShortAndLongRuns) {
  // Lengths on both sides of the eight slots compared at once.
  for (const IndexSlot stop : {kCandidate, kUnused}) {
    for (size_t length = 1; length <= 27; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::vector<IndexSlot> slots(length, kOther);
        slots[at] = stop;
        EXPECT_EQ(FindStopSlot(slots.data(), length, kCheck), at)
            << "length " << length << ", stop at " << at;
      }
      const std::vector<IndexSlot> none(length, kOther);
      EXPECT_EQ(FindStopSlot(none.data(), length, kCheck), length) << "length " << length;
    }
  }
}

TEST(FindStopSlot, PassesRemovedSlotsAndOtherChecks) {
  struct Case {
    const char* name;
    std::vector<IndexSlot> slots;
    size_t expected;
  };
  const Case cases[] = {
      {"removed slots with the check are passed", {kRemoved, kRemoved, kOther, kCandidate}, 3},
      {"a removed slot in a block of eight",
       {kOther, kRemoved, kOther, kOther, kOther, kOther, kRemoved, kOther, kOther, kUnused},
       9},
      {"a check equal to the removed mark", {{kSlotRemoved, kSlotRemoved}, {96, kSlotRemoved}}, 2},
      {"the first of several stops", {kOther, kCandidate, kUnused, kCandidate}, 1},
      {"a position equal to the check is not a check", {{kCheck, 7}, kOther, kUnused}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindStopSlot(c.slots.data(), c.slots.size(), kCheck), c.expected) << c.name;
  }
  // The removed mark as the check looked for: only an unused slot stops.
  const IndexSlot marks[] = {{kSlotRemoved, kSlotRemoved}, {96, kSlotRemoved}, kUnused};
  EXPECT_EQ(FindStopSlot(marks, 3, kSlotRemoved), 1u);
}

}  // namespace
}  // namespace drbatch
