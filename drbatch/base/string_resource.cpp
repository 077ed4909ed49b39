/*
 * Keeps one process-wide lookup pointer; FindString hands an id to it and answers null while none
 * is installed.
 */
#include "drbatch/base/string_resource.h"

namespace drbatch {
namespace {
StringLookup g_lookup = nullptr;
}  // namespace

StringLookup SetStringLookup(StringLookup lookup) {
  StringLookup previous = g_lookup;
  g_lookup = lookup;
  return previous;
}

const char* FindString(uint32_t id) { return g_lookup ? g_lookup(id) : nullptr; }

}  // namespace drbatch
