// Numbers written in script parameters: decimal, with leading blanks and a
// sign accepted; reading stops at the first non-digit, and no digits read
// as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pkbatch {

// The smallest and largest value a script number can have. Amounts are
// 32-bit figures: the range covers every signed and every unsigned 32-bit
// value, so that "3000000000" bytes keeps its meaning when compared as
// unsigned and "-1" stays -1. Beyond it the number saturates rather than
// wrapping to a small amount.
constexpr int64_t kScriptNumberMin = INT32_MIN;
constexpr int64_t kScriptNumberMax = UINT32_MAX;

int64_t ReadScriptNumber(std::string_view text);

// The number as a 32-bit amount of bytes or kilobytes; nothing for a
// negative number, which no drive can satisfy. (Taken as unsigned, -1 would
// ask for just under 4 GiB or 4 TiB, which large drives have free.)
std::optional<uint32_t> ReadScriptAmount(std::string_view text);

}  // namespace pkbatch
