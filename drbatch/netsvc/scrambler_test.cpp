#include "drbatch/netsvc/scrambler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "drbatch/netsvc/testing/scramble_text.h"

namespace drbatch {
namespace {

// Small constants that make the expected texts below easy to follow by hand.
constexpr ScramblerSettings kSmall = {{1, 2, 3, 4, 5, 6, 7}, 3, 7};

std::string Unscrambled(std::string text, const char* key,
                        const ScramblerSettings& settings = kSmall) {
  EXPECT_EQ(UnscrambleText(text.data(), key, settings), 1);
  return text;
}

TEST(UnscrambleText, WorkedExamples) {
  struct Case {
    const char* name;
    const char* text;
    const char* key;
    ScramblerSettings settings;
    const char* expected;
  } cases[] = {
      // Ends exchanged to "ba"; 'b' - 5 = ']' and the key byte becomes
      // 93 + 3 * 5 + 7 = 115; 'a' - 115 = -18, brought up by 91 to 'I'.
      {"two characters", "ab", "\x05", kSmall, "I]"},
      {"one character, no exchange", "a", "\x05", kSmall, "\\"},
      // Key 16, 32, 48 with M 2 and A 159: the second byte becomes
      // 33 + 64 + 159 = 256 = 0, so after the first byte's second use the
      // cycle starts over instead of using it: 49, 33, 108, 98, 113.
      {"a key byte updated to zero ends the cycle", "AAAAA", "\x10\x20\x30", {{}, 2, 159}, "q!lb1"},
      // The documented built-in settings, pinned.
      {"built-in key", "AAAAA", "", kDefaultScramblerSettings, "z`Y&B"},
      {"built-in key, longer text", "Password1", nullptr, kDefaultScramblerSettings, "s%0XU Lo2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Unscrambled(c.text, c.key, c.settings), c.expected);
  }
}

TEST(UnscrambleText, NullAndEmptyTextChangeNothing) {
  EXPECT_EQ(UnscrambleText(nullptr, "key", kSmall), 0);
  EXPECT_EQ(UnscrambleText(nullptr, nullptr), 0);
  char empty[4] = {'\0', 'x', 'y', '\0'};
  EXPECT_EQ(UnscrambleText(empty, "key", kSmall), 0);
  EXPECT_EQ(UnscrambleText(empty, "key"), 0);
  EXPECT_EQ(std::string(empty, 4), std::string("\0xy\0", 4));
}

TEST(UnscrambleText, CharactersOutsideTheAlphabetStayAndUseNoKey) {
  // Control characters, '{' and above, and bytes from 128 between the
  // printable ends: they come back as they were, and the printable ones
  // come out as if the others were not there.
  const std::string plain = Unscrambled("AxB", "\x05\x09");
  const std::string mixed = Unscrambled(
      "A\x01\x1f{x\x7f\x80\xff"
      "B",
      "\x05\x09");
  EXPECT_EQ(mixed, std::string(1, plain[0]) + "\x01\x1f{" + plain[1] + "\x7f\x80\xff" + plain[2]);
  for (char c : plain) {
    EXPECT_GE(c, 32);
    EXPECT_LE(c, 122);
  }
}

TEST(UnscrambleText, KeySelection) {
  // Enough printable characters that an 80-byte key is used up and starts
  // over, which a longer key would not do.
  const std::string text(200, 'm');
  std::string longKey;
  for (int i = 0; i < 120; ++i) longKey += static_cast<char>('!' + i % 90);
  EXPECT_EQ(Unscrambled(text, longKey.c_str()), Unscrambled(text, longKey.substr(0, 80).c_str()));

  // Null and empty keys select the built-in key, whose bytes as a key text
  // give the same.
  const std::string builtIn(kSmall.defaultKey.begin(), kSmall.defaultKey.end());
  EXPECT_EQ(Unscrambled(text, nullptr), Unscrambled(text, builtIn.c_str()));
  EXPECT_EQ(Unscrambled(text, ""), Unscrambled(text, builtIn.c_str()));
  // Key changes made during a call never reach the next.
  EXPECT_EQ(Unscrambled(text, "abc"), Unscrambled(text, "abc"));
  EXPECT_EQ(Unscrambled(text, nullptr), Unscrambled(text, nullptr));
}

std::string RandomText(std::mt19937& random, int lowest, int highest, size_t maxLength) {
  std::uniform_int_distribution<size_t> length(0, maxLength);
  std::uniform_int_distribution<int> byte(lowest, highest);
  std::string text(length(random), ' ');
  for (char& c : text) c = static_cast<char>(byte(random));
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
    const std::string text =
        round % 4 ? RandomText(random, 32, 126, 120) : RandomText(random, 1, 255, 120);
    const std::string key = round % 5 ? RandomText(random, 1, 255, 100) : std::string();
    SCOPED_TRACE(testing::Message() << "round " << round << " text '" << text << "'");
    const std::string scrambled = test::Scrambled(text, key, settings);
    ASSERT_EQ(scrambled.size(), text.size());
    std::string unscrambled = scrambled;
    UnscrambleText(unscrambled.data(), key.c_str(), settings);
    ASSERT_EQ(unscrambled, text);
  }
}

TEST(ScrambleText, NullAndEmptyText) {
  EXPECT_EQ(test::ScrambleText(nullptr, "k", kDefaultScramblerSettings), 0);
  char empty[1] = {};
  EXPECT_EQ(test::ScrambleText(empty, "k", kDefaultScramblerSettings), 0);
  EXPECT_EQ(test::Scrambled(std::string(), "k", kDefaultScramblerSettings), "");
}

}  // namespace
}  // namespace drbatch
