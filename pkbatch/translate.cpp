// CBatchEdit::Translate: prepares one script line for distribution on the
// administrator's side.
#include <string_view>

#include "pkbatch/batch_edit.h"
#include "pkbatch/chr_codes.h"
#include "pkbatch/host_calls.h"
#include "pkbatch/marker_scan.h"
#include "pkbatch/translate_text.h"

namespace pkbatch {
namespace {

namespace com = platform::com;

// Passed in place of the value when a variable is announced: all bits set,
// never a string.
const char* const kAnnouncement = reinterpret_cast<const char*>(~uintptr_t{0});

constexpr std::string_view kPromptAdministrator = "PromptAdministrator,";
constexpr const char* kNetworkNameReference = "%[NETWORKNAME]";

// Translation needs the host's interfaces; without them the call ends the
// way a prompt without a client does.
Failure NoClient() { return BareStatus(com::DISP_E_EXCEPTION); }

// The path in network form, wrapped for the workstation to map back.
MaybeFailure WrapNetworkPath(IPathMapping* mapping, std::string path,
                             const std::string& networkName, std::string& output) {
  if (mapping == nullptr) return NoClient();
  if (!MapPath(*mapping, MappingDirection::kFromLetter, path, networkName)) {
    return FixedError(BATCH_E_TRANSLATE);
  }
  output.append(MarkerOpening(MarkerKind::kMapToLetter));
  output.append(path);
  output.push_back(')');
  return std::nullopt;
}

}  // namespace

MaybeFailure CBatchEdit::Translate(const std::string& line, std::string& translated) {
  std::string_view remainder = LineRemainder(line);
  std::string commandName(remainder.substr(0, remainder.find(',')));
  size_t minus = remainder.find('-');
  std::string parameters(minus == std::string_view::npos ? remainder : remainder.substr(minus + 1));
  DISPID id = 0;
  if (MaybeFailure f = GetDispID(commandName, id)) return f;

  // The host learns of the variable now and keeps it even if a later step
  // fails.
  if (std::optional<std::string> name = AnnouncedVariable(id, parameters)) {
    if (m_pVariables == nullptr) return NoClient();
    m_pVariables->SetVariable(name->c_str(), kAnnouncement);
  }

  if (id == DISPID_GlobalVariablePrompt) {
    // The host prompts now; its answer is not part of the line.
    if (m_pVariables == nullptr) return NoClient();
    std::string ignored;
    LookUpVariable(*m_pVariables, parameters, ignored);
    translated.clear();
    return std::nullopt;
  }
  if (id == DISPID_DiscoveryVariable && parameters.rfind(kPromptAdministrator, 0) == 0) {
    if (MaybeFailure f = PromptAdministrator(parameters)) return f;
    translated.clear();
    return std::nullopt;
  }
  return TranslateGeneral(line, translated);
}

MaybeFailure CBatchEdit::PromptAdministrator(const std::string& parameters) {
  // "PromptAdministrator, name, prompt, type": the host questions the
  // administrator through a prompting reference.
  std::string_view rest = WithoutLeadingBlanks(std::string_view(parameters).substr(
      parameters.find(',') + 1));
  size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return FixedError(BATCH_E_TRANSLATE);
  std::string name(rest.substr(0, comma));
  rest = WithoutLeadingBlanks(rest.substr(comma + 1));
  comma = rest.find(',');
  if (comma == std::string_view::npos) return FixedError(BATCH_E_TRANSLATE);
  std::string prompt(rest.substr(0, comma));
  std::string_view type = WithoutLeadingBlanks(rest.substr(comma + 1));

  ConvertChr(prompt);
  // The reference ends its prompt with a "?" before the name, so the
  // prompt's own question marks are doubled.
  std::string reference = "%[?";
  reference.append(type);
  reference += ",";
  reference += DoubleQuestionMarks(prompt);
  reference += "?";
  reference += name;
  reference += "]";
  if (m_pVariables == nullptr) return NoClient();
  std::string ignored;
  LookUpVariable(*m_pVariables, reference, ignored);
  return std::nullopt;
}

MaybeFailure CBatchEdit::TranslateGeneral(const std::string& line, std::string& translated) {
  if (!FindMarker(line, MarkerKind::kVariable).found() && line.find(':') == std::string::npos) {
    translated = line;  // nothing to resolve or map: the line stays as it is
    return std::nullopt;
  }
  if (m_pVariables == nullptr) return NoClient();
  std::string networkName;
  LookUpVariable(*m_pVariables, kNetworkNameReference, networkName);

  size_t minus = line.find('-');
  std::string_view head;
  std::string_view params = line;
  if (minus != std::string::npos) {
    head = params.substr(0, minus);
    params.remove_prefix(minus + 1);
  }
  const std::string header = RebuildHeader(head);

  // Variables the host can resolve now; a value with a backslash is a path
  // of this computer and goes out in network form. Values are not scanned
  // again.
  std::string output;
  size_t pos = 0;
  for (;;) {
    const Marker m = FindMarker(params, MarkerKind::kVariable, pos);
    if (!m.found()) break;
    output.append(params.substr(pos, m.begin - pos));
    if (!m.closed()) return FixedError(BATCH_E_TRANSLATE);
    const std::string token(m.Whole(params));
    pos = m.end();
    std::string value;
    if (!ResolveVariable(*m_pVariables, token, value)) value = token;
    const bool isPath = value.find('\\') != std::string::npos;
    if (!value.empty() && value.back() == '\\' && pos < params.size() && params[pos] == '\\') {
      value.pop_back();
    }
    if (!isPath) {
      output.append(value);
    } else if (MaybeFailure f = WrapNetworkPath(m_pPathMapping, value, networkName, output)) {
      return f;
    }
  }
  const std::string firstPass = output + std::string(params.substr(pos));

  // Paths the script itself marks for mapping.
  output.clear();
  pos = 0;
  for (;;) {
    const Marker m = FindMarker(firstPass, MarkerKind::kMapFromLetter, pos);
    if (!m.found()) break;
    output.append(firstPass, pos, m.begin - pos);
    if (!m.closed()) {
      // The marker stays as written and the scan goes on after it.
      output.append(MarkerOpening(MarkerKind::kMapFromLetter));
      pos = m.inner;
      continue;
    }
    std::string path(m.Content(firstPass));
    pos = m.end();
    if (MaybeFailure f = WrapNetworkPath(m_pPathMapping, path, networkName, output)) return f;
  }
  output.append(firstPass, pos);

  translated = header + std::to_string(output.size()) + ", -" + output;
  return std::nullopt;
}

}  // namespace pkbatch
