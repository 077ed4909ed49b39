#include "pkbatch/command_type.h"

#include <gtest/gtest.h>

#include "pkbatch/testing/fake_host.h"

namespace pkbatch {
namespace {

using test::FakeHost;

TEST(ExpandReferences, ReplacesAndRescansResolvedValues) {
  FakeHost host;
  host.values = {{"%[DIR]", "C:\\DIR\\"},
                 {"%[OUTER]", "%[DIR]\\FILE"},
                 {"%[SELF]", "%[SELF]"},
                 {"%[OPEN]", "%[DI"}};
  host.flags = {{"%[DIR]", 7}, {"%[OUTER]", 5}};
  struct Case {
    const char* parameters;
    const char* expanded;
    int32_t type;
  } cases[] = {
      {"%[DIR]\\FILE", "C:\\DIR\\FILE", 3},   // the doubled backslash is dropped
      {"%[DIR]FILE", "C:\\DIR\\FILE", 3},
      {"x, %[OUTER], y", "x, C:\\DIR\\FILE, y", 1},  // nested: 3 & 5 & 7
      {"%[NONE]\\%[DIR]", "%[NONE]\\C:\\DIR\\", 3},  // unresolved stays as written
      {"%[SELF]%[SELF]", "%[SELF]%[SELF]", 3},
      {"%[OPEN]R]\\FILE", "C:\\DIR\\FILE", 3},  // a value's "%[" closes in the text after it
      {"a]%[ b", nullptr, 0},                           // "%[" without "]"
      {"%[DIR]%[", nullptr, 0},
  };
  for (const Case& c : cases) {
    int32_t type = 3;
    std::string expanded;
    bool ok = ExpandReferences(c.parameters, &host, type, expanded);
    ASSERT_EQ(ok, c.expanded != nullptr) << c.parameters;
    if (!ok) continue;
    EXPECT_EQ(expanded, c.expanded) << c.parameters;
    EXPECT_EQ(type, c.type) << c.parameters;
  }
}

TEST(ExpandReferences, WithoutHostReferencesStayAndTypeIsKept) {
  int32_t type = 3;
  std::string expanded;
  ASSERT_TRUE(ExpandReferences("%[A]\\x", nullptr, type, expanded));
  EXPECT_EQ(expanded, "%[A]\\x");
  EXPECT_EQ(type, 3);
}

TEST(ExpandReferences, CyclesAndGrowthEndAndTheTextStaysInItsBuffer) {
  FakeHost cycle;
  cycle.values = {{"%[A]", "%[B]"}, {"%[B]", "%[A]"}};
  int32_t type = 3;
  std::string expanded;
  ASSERT_TRUE(ExpandReferences("-%[A]-", &cycle, type, expanded));
  EXPECT_LE(cycle.lookups.size(), static_cast<size_t>(kMaxExpansions) + 2);
  EXPECT_EQ(expanded.front(), '-');

  FakeHost growth;
  growth.values = {{"%[G]", "%[G]%[G]"}};
  ASSERT_TRUE(ExpandReferences("%[G]", &growth, type, expanded));
  EXPECT_LE(expanded.size(), kWorkingTextMax);

  FakeHost full;  // fills the whole buffer, no terminator
  full.fillWholeBuffer = true;
  ASSERT_TRUE(ExpandReferences("%[F]", &full, type, expanded));
  EXPECT_EQ(expanded, std::string(kVariableBufferSize - 1, 'v'));

  // The expanded copy of an over-long parameter text keeps its start.
  ASSERT_TRUE(ExpandReferences(std::string(10000, 'p'), nullptr, type, expanded));
  EXPECT_EQ(expanded, std::string(kWorkingTextMax, 'p'));
}

TEST(ExpandReferences, ExpandedCopyIsCutButEveryReferenceCounts) {
  FakeHost host;
  host.values = {{"%[BIG]", std::string(3800, 'b')},
                 {"%[NEST]", "%[BIG]" + std::string(4000, 'n') + "%[C]"},
                 {"%[A]", "%[B]"},
                 {"%[B]", "b"},
                 {"%[Z]", "%[Y]"}};
  host.flags = {{"%[BIG]", 2}, {"%[C]", 1}, {"%[LAST]", 1}, {"%[Y]", 1}};
  std::string manyReferences;
  for (int i = 0; i <= kMaxExpansions; ++i) manyReferences += "%[A]";
  struct Case {
    std::string parameters;
    std::string expanded;
    int32_t type;
  } cases[] = {
      // Both values are inserted; the copy keeps the first 4,095 characters.
      {std::string(200, 't') + "%[BIG]%[BIG]" + std::string(5000, 'u') + "%[LAST]",
       std::string(200, 't') + std::string(3895, 'b'), 0},
      // Inserting BIG would make the values waiting to be scanned outgrow their
      // buffer: BIG stays as written, and the rest of NEST is still scanned.
      {"%[NEST]", "%[BIG]" + std::string(4000, 'n') + "%[C]", 0},
      // The bound on values scanned again leaves no reference of the text, nor
      // of its values, uncounted.
      {manyReferences + "%[Z]", std::string(kMaxExpansions + 1, 'b') + "%[Y]", 1},
  };
  for (const Case& c : cases) {
    int32_t type = 3;
    std::string expanded;
    ASSERT_TRUE(ExpandReferences(c.parameters, &host, type, expanded));
    EXPECT_EQ(expanded, c.expanded.substr(0, kWorkingTextMax));
    EXPECT_EQ(type, c.type) << c.parameters.size();
  }
}

}  // namespace
}  // namespace pkbatch
