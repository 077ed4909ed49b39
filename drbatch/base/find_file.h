// Directory search with the semantics of the old DOS search calls: an
// attribute mask that admits directories, hidden and system entries only
// when asked for, 8.3 names in a 13-byte field, and one "." entry for an
// empty directory searched with a wildcard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"

namespace drbatch {

struct FINDRECORD {
  // The open search; null when no further entries can be asked for.
  // Destroying the record ends the search.
  std::unique_ptr<platform::DirSearch> hFind;
  uint32_t nAttribMask = 0;
  uint8_t bAttrib = 0;   // low byte of the entry's attributes
  uint32_t dwSize = 0;   // low 32 bits of the entry's size
  char szName[13] = {};  // 8.3 name, or the long name cut to 12 characters
};

// True when an entry passing `mask` was found; `record` then describes it.
bool FindFirst(const std::string& pattern, uint32_t mask, FINDRECORD& record);
// The next entry passing the record's mask; false at the end.
bool FindNext(FINDRECORD& record);

}  // namespace drbatch
