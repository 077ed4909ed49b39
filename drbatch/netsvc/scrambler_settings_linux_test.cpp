// The scrambler's settings as a site's PALIMAR.INI in the Windows folder
// gives them: written on a Linux model machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drbatch/netsvc/scrambler.h"
#include "platform/testing/test_machine.h"

namespace drbatch {
namespace {

// `text` unscrambled with the settings given, not those of the site.
std::string UnscrambledWith(std::string text, const char* key, const ScramblerSettings& settings) {
  EXPECT_EQ(UnscrambleText(text.data(), key, settings), 1);
  return text;
}

class ScramblerSettingsTest : public platform::test::TestMachineTest {
 protected:
  void WritePalimarIni(const std::string& content) {
    platform::test::TestMachine::WriteFile(machine_.Linux("C:\\WINDOWS\\PALIMAR.INI"), content);
  }
};

TEST_F(ScramblerSettingsTest, ReadFromPalimarIniWithDefaultsForWhatIsMissingOrInvalid) {
  struct Case {
    const char* ini;
    ScramblerSettings expected;
    size_t problems;
  } cases[] = {
      {"", kDefaultScramblerSettings, 0},
      {"[Scrambler]\nDefaultKey=0102030405060a\nMultiplier=7\nAddend=0x1F\n",
       {{1, 2, 3, 4, 5, 6, 10}, 7, 31},
       0},
      {"[Scrambler]\nMultiplier = 255\n",
       {kDefaultScramblerSettings.defaultKey, 255, kDefaultScramblerSettings.addend},
       0},
      {"[Scrambler]\nAddend=0\n",
       {kDefaultScramblerSettings.defaultKey, kDefaultScramblerSettings.multiplier, 0},
       0},
      {"[Scrambler]\nDefaultKey=01020304050607FF\n", kDefaultScramblerSettings, 1},  // 16 digits
      {"[Scrambler]\nDefaultKey=01020304050600\n", kDefaultScramblerSettings, 1},    // a zero byte
      {"[Scrambler]\nDefaultKey=0102030405060G\n", kDefaultScramblerSettings, 1},
      {"[Scrambler]\nMultiplier=256\nAddend=-1\n", kDefaultScramblerSettings, 2},
      {"[Scrambler]\nMultiplier=0x\nAddend=12abc\n", kDefaultScramblerSettings, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WritePalimarIni(c.ini);
    std::vector<std::string> problems;
    ScramblerSettings read = ReadScramblerSettings(&problems);
    EXPECT_EQ(read.defaultKey, c.expected.defaultKey);
    EXPECT_EQ(read.multiplier, c.expected.multiplier);
    EXPECT_EQ(read.addend, c.expected.addend);
    EXPECT_EQ(problems.size(), c.problems);
  }
}

TEST_F(ScramblerSettingsTest, UnscrambleTextUsesTheSiteSettings) {
  std::string text = "ab";
  EXPECT_EQ(UnscrambleText(text.data(), "\x05"), 1);
  EXPECT_EQ(text, UnscrambledWith("ab", "\x05", kDefaultScramblerSettings));

  WritePalimarIni("[Scrambler]\nDefaultKey=01020304050607\nMultiplier=3\nAddend=7\n");
  text = "ab";
  EXPECT_EQ(UnscrambleText(text.data(), "\x05"), 1);
  EXPECT_EQ(text, "I]");
  text = "Password1";
  EXPECT_EQ(UnscrambleText(text.data(), nullptr), 1);
  const ScramblerSettings written = {{1, 2, 3, 4, 5, 6, 7}, 3, 7};
  EXPECT_EQ(text, UnscrambledWith("Password1", nullptr, written));
}

}  // namespace
}  // namespace drbatch
