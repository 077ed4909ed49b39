// DiscoveryVariable: every sub-command reaches its member with the rest of
// the text, substituted once here and again by the member where it
// substitutes.
#include <gtest/gtest.h>

#include <string>

#include "pkbatch/testing/discovery_fixture.h"
#include "platform/testing/scratch_registry.h"

namespace pkbatch {
namespace {

using test::Outcome;

class DiscoveryDispatchTest : public test::DiscoveryFixture {
 protected:
  void SetUp() override {
    DiscoveryFixture::SetUp();
    Write("C:\\WINDOWS\\WIN.COM");
    ASSERT_EQ(hive->SetValue(platform::kHkeyUsers, "x", platform::kRegSz, "1", 2),
              platform::kErrorSuccess);
    env.space['C'] = {1, 512, 4096, 10000};  // 2048 kilobytes free
  }
  // What a call stored, or "error " and its error number (a bare status in
  // decimal when it raised none).
  std::string Run(const std::string& text) {
    host.sets.clear();
    const platform::com::MemberOutcome outcome = edit->DiscoveryVariable(text);
    if (outcome.exception)
      return "error " + std::to_string(static_cast<int16_t>(outcome.exception->code));
    if (outcome.status != platform::com::S_OK) return "error " + std::to_string(outcome.status);
    std::string stored;
    for (const auto& set : host.sets) {
      stored += (stored.empty() ? "" : "; ") + set.name + "=" + set.value;
    }
    return stored;
  }

  std::unique_ptr<platform::Registry> hive = platform::test::MakeScratchRegistry();
  platform::ScopedRegistry scopedRegistry{*hive};
};

TEST_F(DiscoveryDispatchTest, RoutesEachSubCommand) {
  host.values = {{"%[SUB]", "FindDirectory"}, {"%[TWICE]", "%[ONCE]"}, {"%[ONCE]", "WIN.COM"}};
  struct Case {
    const char* text;
    std::string result;
  } cases[] = {
      {"FindDirectory, WIN, WIN.COM", "~WIN=C:\\WINDOWS"},
      {"FindDirectory,WIN,WIN.COM", "~WIN=C:\\WINDOWS"},
      {"FindDirectory,    WIN, WIN.COM", "~WIN=C:\\WINDOWS"},
      {"FindDriveWithDiskSpace, TMP, 1, TEMP", "~TMP=C:\\TEMP"},
      {"GetFileInfo, V, C:\\WINDOWS\\WIN.COM, Size", "~V=1"},
      {"GetRegistryInfo, V, HKEY_USERS, x, Exists", "~V=True"},
      {"GetRegistryInfo, V, %[ROOT], x, Exists", "~V=True"},  // expanded here
      {"IsDiskSpace, OK, C:, 1", "~OK=True"},
      {"GetDriveType, T, C:", "~T=Fixed"},
      {"%[SUB], WIN, WIN.COM", "~WIN=C:\\WINDOWS"},
      // A value holding a reference is expanded here and again by the member.
      {"FindDirectory, WIN, %[TWICE]", "~WIN=C:\\WINDOWS"},
      {"findDirectory, WIN, WIN.COM", "error -111"},
      {" FindDirectory, WIN, WIN.COM", "error -111"},
      {"GetDriveTypeString, T, C:", "error -111"},
      {"FindDrive, TMP, 1, TEMP", "error -111"},
      {"PromptAdministrator, V, Text, Directory", "error -111"},
      {"FindDirectory", "error -111"},
      {"", "error -111"},
      {"FindDirectory, WIN", "error -111"},  // the member's own failure
      {"GetRegistryInfo, V,HKEY_USERS,x,Exists", "error -111"},
      {"%[NOPE], WIN, WIN.COM", "error -140"},
  };
  host.values["%[ROOT]"] = "HKEY_USERS";
  for (const Case& c : cases) EXPECT_EQ(Run(c.text), c.result) << c.text;
}

}  // namespace
}  // namespace pkbatch
