#include "tools/unscramble_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "drbatch/netsvc/scrambler.h"
#include "drbatch/netsvc/testing/scramble_text.h"
#include "platform/testing/test_machine.h"
#include "platform/text.h"
#include "tools/command.h"

namespace palimar_tool {
namespace {

using drbatch::ScramblerSettings;
using drbatch::test::Scrambled;

class UnscrambleCommandTest : public platform::test::TestMachineTest {
 protected:
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunPalimar(args, out_, err_);
  }
  std::ostringstream out_, err_;
};

TEST_F(UnscrambleCommandTest, PrintsTheClearTextWithTheSiteSettings) {
  const std::string scrambled =
      Scrambled("-secret pass", "", drbatch::kDefaultScramblerSettings);
  EXPECT_EQ(Run({"unscramble", "--", scrambled}), kExitOk) << err_.str();
  EXPECT_EQ(out_.str(), "-secret pass\n");
  EXPECT_EQ(err_.str(), "");

  EXPECT_EQ(Run({"unscramble", "--key", "K3Y", Scrambled("x", "K3Y",
                                                              drbatch::kDefaultScramblerSettings)}),
            kExitOk);
  EXPECT_EQ(out_.str(), "x\n");

  // The site's own constants; an invalid one is named and its default kept.
  const ScramblerSettings site = {{9, 8, 7, 6, 5, 4, 3}, 11, 200};
  platform::test::TestMachine::WriteFile(
      machine_.Linux("C:\\WINDOWS\\PALIMAR.INI"),
      "[Scrambler]\nDefaultKey=09080706050403\nMultiplier=11\nAddend=200\n");
  // Arguments and output are UTF-8; the scheme works on the ANSI bytes.
  EXPECT_EQ(Run({"unscramble", platform::AnsiToUtf8(Scrambled("Caf\xE9 au lait", "", site))}),
            kExitOk);
  EXPECT_EQ(out_.str(), "Caf\xC3\xA9 au lait\n");
  platform::test::TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PALIMAR.INI"),
                                         "[Scrambler]\nMultiplier=300\n");
  EXPECT_EQ(Run({"unscramble", Scrambled("abc", "", drbatch::kDefaultScramblerSettings)}),
            kExitOk);
  EXPECT_EQ(out_.str(), "abc\n");
  EXPECT_NE(err_.str().find("Multiplier '300' is not a number from 0 to 255"), std::string::npos)
      << err_.str();
}

TEST_F(UnscrambleCommandTest, UsageErrors) {
  EXPECT_EQ(Run({"unscramble"}), kExitUsage);
  EXPECT_NE(err_.str().find("usage: palimar unscramble [--key KEY] [--] TEXT"), std::string::npos);
  EXPECT_EQ(Run({"unscramble", "a", "b"}), kExitUsage);
  EXPECT_EQ(Run({"unscramble", "--key"}), kExitUsage);
  EXPECT_NE(err_.str().find("--key needs a value"), std::string::npos);
  EXPECT_EQ(Run({"unscramble", "-x"}), kExitUsage);
  EXPECT_NE(err_.str().find("unknown option '-x'"), std::string::npos);
  EXPECT_EQ(Run({"unscramble", "--help"}), kExitOk);
  EXPECT_NE(out_.str().find("[Scrambler] settings of PALIMAR.INI"), std::string::npos);
}

}  // namespace
}  // namespace palimar_tool
