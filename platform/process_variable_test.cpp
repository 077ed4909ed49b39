#include "platform/process_variable.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"

namespace platform {
namespace {

// A variable set here is what the Env reads back, whatever the case of the
// name it is asked by; a name Windows could not look up is refused.
TEST(ProcessVariable, SetIsReadBackThroughTheEnv) {
  const std::string name = "PALIMAR_PROCESS_VARIABLE";
  ASSERT_EQ(SetProcessVariable(name, "caf\xe9 au lait"), kErrorSuccess);
  std::string value;
  ASSERT_TRUE(CurrentEnv().GetEnvironmentVariable("palimar_process_variable", value));
  EXPECT_EQ(value, "caf\xe9 au lait");
  ASSERT_EQ(SetProcessVariable(name, "second"), kErrorSuccess);
  ASSERT_TRUE(CurrentEnv().GetEnvironmentVariable(name, value));
  EXPECT_EQ(value, "second");
  for (const char* bad : {"", "A=B"}) {
    EXPECT_EQ(SetProcessVariable(bad, "x"), kErrorInvalidParameter) << bad;
  }
}

}  // namespace
}  // namespace platform
