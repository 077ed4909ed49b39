// The scan at the heart of an index lookup: the first slot that needs a
// closer look, among slots that lie in memory. At full load a lookup passes
// hundreds of slots, nearly all taken by other keys with another check, so
// the scan compares a cache line of slots at a time where the processor
// allows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drbatch/nodedb/node_index.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace drbatch {

// How far ahead of the slots it compares the scan asks for slots.
constexpr size_t kScanPrefetchSlots = 64;

// The position in `slots[0, count)` of the first slot that ends a lookup's
// pass over the slots or names a candidate record: an unused slot, or a
// taken (not removed) slot whose check is `check`. `count` when none is.
inline size_t FindStopSlot(const IndexSlot* slots, size_t count, uint32_t check) {
  // The wide compare looks for unused slots as zero positions.
  static_assert(kSlotUnused == 0);
  auto stops = [check](const IndexSlot& slot) {
    return slot.dwRecordPos == kSlotUnused ||
           (slot.dwCheck == check && slot.dwRecordPos != kSlotRemoved);
  };
  size_t i = 0;
#if defined(__SSE2__)
  // Two slots a register: lanes 0 and 2 hold record positions, 1 and 3
  // checks, so one compare finds unused positions and equal checks at
  // once. A cache line of slots without either is passed in a few
  // instructions; one with either (rare: the slot looked for, or a free
  // one) is looked at slot by slot, which also passes removed slots.
  const __m128i stopLanes = _mm_set_epi32(static_cast<int>(check), 0, static_cast<int>(check), 0);
  for (; i + 8 <= count; i += 8) {
    // Long runs of full slots are common at full load: the lines a few
    // steps on are asked for while this one is compared.
    if (i + kScanPrefetchSlots < count) __builtin_prefetch(slots + i + kScanPrefetchSlots);
    const auto* line = reinterpret_cast<const __m128i*>(slots + i);
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(line), stopLanes),
                                  _mm_cmpeq_epi32(_mm_loadu_si128(line + 1), stopLanes)),
                     _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(line + 2), stopLanes),
                                  _mm_cmpeq_epi32(_mm_loadu_si128(line + 3), stopLanes)));
    if (_mm_movemask_epi8(hits) == 0) continue;
    for (size_t k = i; k < i + 8; ++k) {
      if (stops(slots[k])) return k;
    }
  }
#endif
  for (; i < count; ++i) {
    if (stops(slots[i])) return i;
  }
  return count;
}

}  // namespace drbatch
