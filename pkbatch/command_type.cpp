#include "pkbatch/command_type.h"

#include <cstring>

#include "pkbatch/marker_scan.h"

namespace pkbatch {
namespace {

// The host's value of `reference`, or nothing when it does not resolve it.
bool Resolve(IScriptVariables* variables, const std::string& reference, std::string& value) {
  if (variables == nullptr) return false;
  char buffer[kVariableBufferSize] = {};
  if (variables->GetVariable(reference.c_str(), buffer, kVariableBufferSize) <= 0) return false;
  buffer[kVariableBufferSize - 1] = '\0';  // a host that filled it all is cut, not overrun
  value.assign(buffer);
  return true;
}

}  // namespace

bool ExpandReferences(std::string_view parameters, IScriptVariables* variables,
                      int32_t& commandType, std::string& expanded) {
  std::string work(parameters.substr(0, kWorkingTextMax));
  size_t pos = 0;
  int expansions = 0;
  for (;;) {
    const Marker m = FindMarker(work, MarkerKind::kVariable, pos);
    if (!m.found()) break;
    if (!m.closed()) return false;
    const size_t start = m.begin;
    const std::string reference(m.Whole(work));
    if (variables != nullptr) commandType &= variables->GetVariableFlags(reference.c_str());

    std::string value;
    bool resolved = Resolve(variables, reference, value);
    if (!resolved) value = reference;
    size_t afterStart = m.end();
    // "C:\DIR\" followed by "\FILE" joins to "C:\DIR\FILE".
    if (!value.empty() && value.back() == '\\' && afterStart < work.size() &&
        work[afterStart] == '\\') {
      ++afterStart;
    }
    const size_t afterLength = work.size() - afterStart;
    if (start + value.size() + afterLength > kWorkingTextMax) {
      pos = start + 1;  // does not fit: the reference stays as written
      continue;
    }
    work = work.substr(0, start) + value + work.substr(afterStart);

    if (resolved && value != reference) {
      // A value may hold references itself: scan it again, up to the bound.
      pos = ++expansions <= kMaxExpansions ? start : start + value.size();
    } else {
      pos = start + 1;
    }
  }
  expanded = std::move(work);
  return true;
}

}  // namespace pkbatch
