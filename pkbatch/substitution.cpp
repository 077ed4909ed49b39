#include "pkbatch/substitution.h"

#include <string_view>

#include "pkbatch/host_calls.h"
#include "pkbatch/marker_scan.h"

namespace pkbatch {
namespace {

// Drops the separator that ends `value` when `following` starts with one,
// so that no separator is doubled where the two meet.
void JoinWithoutDoubledSeparator(std::string& value, std::string_view following, char separator) {
  if (!value.empty() && value.back() == separator && !following.empty() &&
      following.front() == separator) {
    value.pop_back();
  }
}

}  // namespace

char GetPathSeparator(IScriptVariables* variables) {
  std::string agentType;
  if (variables != nullptr && ResolveVariable(*variables, "AgentType", agentType) &&
      agentType.find("MAC") != std::string::npos) {
    return ':';
  }
  return '\\';
}

MaybeFailure ExpandVariables(IScriptVariables* variables, std::string& text) {
  // Asked first, markers or not: a host may count on the "AgentType" lookup.
  const char separator = GetPathSeparator(variables);
  if (!FindMarker(text, MarkerKind::kVariable).found()) return std::nullopt;
  const std::string_view input = text;
  std::string output;
  size_t pos = 0;
  for (;;) {
    const Marker m = FindMarker(input, MarkerKind::kVariable, pos);
    if (!m.found()) break;
    output.append(input.substr(pos, m.begin - pos));
    if (!m.closed()) return FixedError(BATCH_E_SYNTAX);
    const std::string token(m.Whole(input));
    pos = m.end();
    std::string value;
    if (variables == nullptr || !ResolveVariable(*variables, token, value)) {
      return FormattedError(BATCH_E_UNDEFINEDVAR, token);
    }
    JoinWithoutDoubledSeparator(value, input.substr(pos), separator);
    output.append(value);
  }
  output.append(input.substr(pos));
  text = std::move(output);
  return std::nullopt;
}

MaybeFailure ResolveMapToLetter(IScriptVariables* variables, IPathMapping* mapping,
                                const std::string& localName, std::string& text) {
  const char separator = GetPathSeparator(variables);  // asked first, as above
  if (!FindMarker(text, MarkerKind::kMapToLetter).found()) return std::nullopt;
  const std::string_view input = text;
  std::string output;
  size_t pos = 0;
  for (;;) {
    const Marker m = FindMarker(input, MarkerKind::kMapToLetter, pos);
    if (!m.found()) break;
    output.append(input.substr(pos, m.begin - pos));
    if (!m.closed()) {
      // The marker stays as written and the scan goes on after it.
      output.append(MarkerOpening(MarkerKind::kMapToLetter));
      pos = m.inner;
      continue;
    }
    std::string path(m.Content(input));
    if (mapping == nullptr) return BareStatus(platform::com::DISP_E_EXCEPTION);
    if (!MapPath(*mapping, MappingDirection::kToLetter, path, localName)) {
      return FormattedError(BATCH_E_NOMAPPING, path);
    }
    pos = m.end();
    JoinWithoutDoubledSeparator(path, input.substr(pos), separator);
    output.append(path);
  }
  output.append(input.substr(pos));
  text = std::move(output);
  return std::nullopt;
}

}  // namespace pkbatch
