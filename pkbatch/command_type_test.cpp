#include "pkbatch/command_type.h"

#include <gtest/gtest.h>

#include "pkbatch/testing/fake_host.h"

namespace pkbatch {
namespace {

using test::FakeHost;

TEST(ExpandReferences, ReplacesAndRescansResolvedValues) {
  FakeHost host;
  host.values = {{"%[DIR]", "C:\\DIR\\"}, {"%[OUTER]", "%[DIR]\\FILE"}, {"%[SELF]", "%[SELF]"}};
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

  // An over-long parameter text is cut to the working text.
  ASSERT_TRUE(ExpandReferences(std::string(10000, 'p'), nullptr, type, expanded));
  EXPECT_EQ(expanded.size(), kWorkingTextMax);
}

TEST(ExpandReferences, ValueThatDoesNotFitLeavesTheReference) {
  FakeHost host;
  host.values = {{"%[BIG]", std::string(3800, 'b')}};
  host.flags = {{"%[BIG]", 2}};
  int32_t type = 3;
  std::string expanded;
  std::string text = std::string(200, 't') + "%[BIG]" + "%[BIG]";
  ASSERT_TRUE(ExpandReferences(text, &host, type, expanded));
  EXPECT_EQ(expanded, std::string(200, 't') + std::string(3800, 'b') + "%[BIG]");
  EXPECT_EQ(type, 2);  // both references still narrowed the type
}

}  // namespace
}  // namespace pkbatch
