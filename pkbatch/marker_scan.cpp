#include "pkbatch/marker_scan.h"

namespace pkbatch {
namespace {

constexpr std::string_view kVariableOpen = "%[";
constexpr std::string_view kMapToLetterOpen = "MapToLetter$(";
constexpr std::string_view kMapFromLetterOpen = "MapFromLetter$(";
constexpr std::string_view kChrOpen = "Chr$(";
constexpr std::string_view kChrUpperOpen = "CHR$(";
static_assert(kChrOpen.size() == kChrUpperOpen.size());

char Closing(MarkerKind kind) { return kind == MarkerKind::kVariable ? ']' : ')'; }

}  // namespace

std::string_view MarkerOpening(MarkerKind kind) {
  switch (kind) {
    case MarkerKind::kVariable: return kVariableOpen;
    case MarkerKind::kMapToLetter: return kMapToLetterOpen;
    case MarkerKind::kMapFromLetter: return kMapFromLetterOpen;
    case MarkerKind::kChr: return kChrOpen;
  }
  return {};
}

Marker FindMarker(std::string_view text, MarkerKind kind, size_t from) {
  Marker marker;
  const std::string_view opening = MarkerOpening(kind);
  marker.begin = text.find(opening, from);
  if (marker.begin == Marker::npos && kind == MarkerKind::kChr) {
    marker.begin = text.find(kChrUpperOpen, from);
  }
  if (marker.begin == Marker::npos) return marker;
  marker.inner = marker.begin + opening.size();
  marker.close = text.find(Closing(kind), marker.inner);
  return marker;
}

}  // namespace pkbatch
