// ScrambleText: the inverse of drbatch::UnscrambleText, for making scrambled
// fixtures in tests. The library itself only ever unscrambles.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "drbatch/netsvc/scrambler.h"

namespace drbatch::test {

// Scrambles `text` in place so that UnscrambleText with the same key and
// settings gives it back. Returns 0 for a null or empty text, else 1.
inline int ScrambleText(char* text, const char* key, const ScramblerSettings& settings) {
  if (!text || !*text) return 0;
  const size_t length = strlen(text);
  // The unscrambler exchanges the ends before and after its pass, so the
  // pass it undoes ran over the exchanged text too.
  if (length > 1) std::swap(text[0], text[length - 1]);

  uint8_t keyBytes[kMaxScramblerKey + 1] = {};
  if (key && *key) {
    strncpy(reinterpret_cast<char*>(keyBytes), key, kMaxScramblerKey);
  } else {
    memcpy(keyBytes, settings.defaultKey.data(), settings.defaultKey.size());
  }

  size_t k = 0;
  for (size_t i = 0; i < length; ++i) {
    const int clear = static_cast<unsigned char>(text[i]);
    if (clear < 32 || clear > 122) continue;
    // The one character of 32..122 congruent to clear + key modulo 91: the
    // unscrambler takes the key off again modulo 91 within the same range.
    text[i] = static_cast<char>(32 + (clear - 32 + keyBytes[k]) % 91);
    // The key update mixes in the clear character, which the unscrambler
    // has produced at this point.
    keyBytes[k] = static_cast<uint8_t>(clear + settings.multiplier * keyBytes[k] + settings.addend);
    ++k;
    if (keyBytes[k] == 0) k = 0;
  }

  if (length > 1) std::swap(text[0], text[length - 1]);
  return 1;
}

// ScrambleText on a copy of `text` (which must not contain NUL).
inline std::string Scrambled(std::string text, const std::string& key,
                             const ScramblerSettings& settings) {
  ScrambleText(text.data(), key.c_str(), settings);
  return text;
}

}  // namespace drbatch::test
