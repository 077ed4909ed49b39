#include "drbatch/netsvc/scrambler.h"

#include <cstring>
#include <utility>

#include "platform/env.h"

namespace drbatch {
namespace {

constexpr int kFirst = 32;                     // space
constexpr int kLast = 122;                     // 'z'
constexpr int kAlphabet = kLast - kFirst + 1;  // 91

constexpr char kSettingsFile[] = "PALIMAR.INI";
constexpr char kSection[] = "Scrambler";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "" when the key is not set; otherwise its trimmed value.
std::string ReadValue(const char* key) {
  char buffer[64] = {};
  platform::CurrentEnv().GetPrivateProfileString(kSection, key, "", buffer, sizeof buffer,
                                                 kSettingsFile);
  return buffer;
}

bool ParseKey(const std::string& text, std::array<uint8_t, 7>& key) {
  if (text.size() != 2 * key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    int high = HexDigit(text[2 * i]);
    int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    key[i] = static_cast<uint8_t>(high * 16 + low);
    if (key[i] == 0) return false;
  }
  return true;
}

// A byte written in decimal or with a 0x prefix in hexadecimal.
bool ParseByte(const std::string& text, uint8_t& value) {
  int base = 10;
  size_t i = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= text.size()) return false;
  unsigned result = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return false;
    result = result * base + static_cast<unsigned>(digit);
    if (result > 255) return false;
  }
  value = static_cast<uint8_t>(result);
  return true;
}

}  // namespace

ScramblerSettings ReadScramblerSettings(std::vector<std::string>* problems) {
  ScramblerSettings settings = kDefaultScramblerSettings;
  auto note = [problems](const std::string& text) {
    if (problems) problems->push_back(text);
  };
  if (std::string text = ReadValue("DefaultKey"); !text.empty()) {
    std::array<uint8_t, 7> key;
    if (ParseKey(text, key)) {
      settings.defaultKey = key;
    } else {
      note("[Scrambler] DefaultKey '" + text +
           "' is not 14 hexadecimal digits of non-zero bytes; the built-in key is used");
    }
  }
  struct {
    const char* name;
    uint8_t* value;
  } bytes[] = {{"Multiplier", &settings.multiplier}, {"Addend", &settings.addend}};
  for (const auto& byte : bytes) {
    std::string text = ReadValue(byte.name);
    if (text.empty()) continue;
    if (!ParseByte(text, *byte.value)) {
      note(std::string("[Scrambler] ") + byte.name + " '" + text +
           "' is not a number from 0 to 255; the built-in value is used");
    }
  }
  return settings;
}

int UnscrambleText(char* text, const char* key) {
  if (!text || !*text) return 0;
  return UnscrambleText(text, key, ReadScramblerSettings());
}

int UnscrambleText(char* text, const char* key, const ScramblerSettings& settings) {
  if (!text || !*text) return 0;
  const size_t length = strlen(text);
  if (length > 1) std::swap(text[0], text[length - 1]);

  // A private copy for every call: the updates below never reach the next.
  uint8_t keyBytes[kMaxScramblerKey + 1] = {};
  if (key && *key) {
    strncpy(reinterpret_cast<char*>(keyBytes), key, kMaxScramblerKey);
  } else {
    memcpy(keyBytes, settings.defaultKey.data(), settings.defaultKey.size());
  }

  size_t k = 0;
  for (size_t i = 0; i < length; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    if (c < kFirst || c > kLast) continue;  // left alone; the key does not move
    int d = c - keyBytes[k];
    if (d < kFirst) d = kLast - (kLast - d) % kAlphabet;
    text[i] = static_cast<char>(d);
    keyBytes[k] = static_cast<uint8_t>(d + settings.multiplier * keyBytes[k] + settings.addend);
    // The key ends at its first zero byte as it is now, so an update that
    // produced a zero shortens the cycle.
    ++k;
    if (keyBytes[k] == 0) k = 0;
  }

  if (length > 1) std::swap(text[0], text[length - 1]);
  return 1;
}

}  // namespace drbatch
