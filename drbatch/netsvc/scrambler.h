// UnscrambleText: the running-key substitution with which the node
// database keeps a server's logon password. Only the printable characters
// from space (32) to 'z' (122) are shifted, each back by the current key
// byte modulo 91; every key byte changes after use, mixing in the
// character it produced, so the same clear character comes out differently
// along the text.
//
// The built-in key and the two constants of the key update are site
// settings, read from PALIMAR.INI (in the Windows directory) at each call:
//
//   [Scrambler]
//   DefaultKey = 5A3C9E1B7D4F26   ; seven non-zero bytes as 14 hex digits
//   Multiplier = 29               ; 0..255, decimal or 0x hex
//   Addend     = 71               ; 0..255, decimal or 0x hex
//
// A missing or invalid value keeps the default shown here, so a site sets
// only the values its stored passwords were scrambled with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace drbatch {

struct ScramblerSettings {
  // The built-in key, used when the caller passes no key text. Non-zero
  // bytes: a zero byte would end the key early.
  std::array<uint8_t, 7> defaultKey;
  uint8_t multiplier;  // M of the key update (d + M * k + A) mod 256
  uint8_t addend;      // A
};

constexpr ScramblerSettings kDefaultScramblerSettings = {
    {0x5A, 0x3C, 0x9E, 0x1B, 0x7D, 0x4F, 0x26}, 29, 71};

// At most this many characters of a caller's key text are used.
constexpr size_t kMaxScramblerKey = 80;

// The [Scrambler] settings of PALIMAR.INI. Each value that is missing keeps
// its default; each one that is present but invalid keeps its default too,
// and when `problems` is given a sentence naming it is added there.
ScramblerSettings ReadScramblerSettings(std::vector<std::string>* problems = nullptr);

// Turns `text` back into clear text in place with `key` (a null or empty
// key selects the built-in key). Returns 0 when `text` is null or empty
// (nothing changes), 1 otherwise. The settings are read from PALIMAR.INI.
int UnscrambleText(char* text, const char* key);

// The same with the settings given.
int UnscrambleText(char* text, const char* key, const ScramblerSettings& settings);

}  // namespace drbatch
