// ScrambleText: the inverse of drbatch::UnscrambleText, for making
// scrambled fixtures (tests, sample servers). The library itself only ever
// unscrambles; this lives with the tools so that it stays out of the
// library's interface.
#pragma once

#include <string>

#include "drbatch/netsvc/scrambler.h"

namespace palimar_tool {

// Scrambles `text` in place so that UnscrambleText with the same key and
// settings gives it back. Returns 0 for a null or empty text, else 1.
int ScrambleText(char* text, const char* key, const drbatch::ScramblerSettings& settings);

// ScrambleText on a copy of `text` (which must not contain NUL).
std::string Scrambled(std::string text, const std::string& key,
                      const drbatch::ScramblerSettings& settings);

}  // namespace palimar_tool
