#include "tools/scramble_text.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "drbatch/netsvc/scrambler.h"
#include "platform/testing/test_machine.h"
#include "platform/text.h"
#include "tools/command.h"

namespace palimar_tool {
namespace {

using drbatch::ScramblerSettings;

std::string RandomText(std::mt19937& random, int lowest, int highest, size_t maxLength) {
  std::uniform_int_distribution<size_t> length(0, maxLength);
  std::uniform_int_distribution<int> byte(lowest, highest);
  std::string text(length(random), ' ');
  for (char& c : text) c = static_cast<char>(byte(random));
  return text;
}

std::string Unscrambled(std::string text, const std::string& key,
                        const ScramblerSettings& settings) {
  drbatch::UnscrambleText(text.data(), key.c_str(), settings);
  return text;
}

// Unscrambling what was scrambled with the same key gives the text back,
// for random printable texts, random keys (empty ones select the built-in
// key; long ones are cut to 80) and random scheme constants.
TEST(ScrambleText, UnscrambleUndoesIt) {
  std::mt19937 random(20240613);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 5000; ++round) {
    ScramblerSettings settings;
    for (uint8_t& k : settings.defaultKey) k = static_cast<uint8_t>(1 + byte(random) % 255);
    settings.multiplier = static_cast<uint8_t>(byte(random));
    settings.addend = static_cast<uint8_t>(byte(random));
    // Mostly printable text, now and then with any non-NUL byte.
    const std::string text = round % 4 ? RandomText(random, 32, 126, 120)
                                       : RandomText(random, 1, 255, 120);
    const std::string key = round % 5 ? RandomText(random, 1, 255, 100) : std::string();
    SCOPED_TRACE(testing::Message() << "round " << round << " text '" << text << "'");
    const std::string scrambled = Scrambled(text, key, settings);
    ASSERT_EQ(scrambled.size(), text.size());
    ASSERT_EQ(Unscrambled(scrambled, key, settings), text);
  }
}

TEST(ScrambleText, NullAndEmptyText) {
  EXPECT_EQ(ScrambleText(nullptr, "k", drbatch::kDefaultScramblerSettings), 0);
  char empty[1] = {};
  EXPECT_EQ(ScrambleText(empty, "k", drbatch::kDefaultScramblerSettings), 0);
  EXPECT_EQ(Scrambled(std::string(), "k", drbatch::kDefaultScramblerSettings), "");
}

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
