#include "pkbatch/script_number.h"

namespace pkbatch {
namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int64_t ReadScriptNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The magnitude stops growing once it is past either end of the range.
  constexpr int64_t kCap = kScriptNumberMax + 1;
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude < kCap) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (negative) return -magnitude < kScriptNumberMin ? kScriptNumberMin : -magnitude;
  return magnitude > kScriptNumberMax ? kScriptNumberMax : magnitude;
}

std::optional<uint32_t> ReadScriptAmount(std::string_view text) {
  const int64_t number = ReadScriptNumber(text);
  if (number < 0) return std::nullopt;
  return static_cast<uint32_t>(number);
}

}  // namespace pkbatch
