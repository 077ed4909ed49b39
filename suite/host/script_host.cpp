/*
 * Implements the host side of the script component's callbacks: a variable table keyed by the
 * Windows-1252 upper-cased name, an ordered list of the answers the component stored, and path
 * mapping handed to the path services. SetVariable and GetVariable write through Store, which
 * updates both the table and the ordered list. Writes go through Refuse instead when a value is
 * longer than kMaxValueLength; Refuse removes the name from both and queues a report. The Take
 * methods hand over and clear the refused, note and trace buffers, so each caller sees only what
 * built up since its last call.
 */
#include "suite/host/script_host.h"

#include <cstring>

#include "drbatch/netsvc/path_services.h"
#include "platform/text.h"
#include "suite/host/variable_prompt.h"

namespace suite_host {

using platform::com::E_NOINTERFACE;
using platform::com::E_POINTER;
using platform::com::HRESULT;
using platform::com::IID_IUnknown;
using platform::com::S_OK;

// IUnknown resolves to the IScriptVariables base, so the pointer matches unknown(). Each
// successful query adds a reference, and Release only counts down.
HRESULT STDMETHODCALLTYPE ScriptHost::QueryInterface(const GUID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IScriptVariables) {
    *out = static_cast<IScriptVariables*>(this);
  } else if (iid == IID_IPathMapping) {
    *out = static_cast<IPathMapping*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// Names are folded with the Windows-1252 upper-casing, so "target" and "TARGET" share one entry in
// values_ and flags_.
std::string ScriptHost::Key(std::string_view name) { return platform::ToUpper1252(name); }

// For "%[AB]" (size 5) the result is substr(2, 2) = "AB". "%[]" passes the size check and yields
// an empty name.
std::optional<std::string_view> ScriptHost::ReferenceName(std::string_view reference) {
  if (reference.size() < 3 || reference.substr(0, 2) != "%[" || reference.back() != ']') {
    return std::nullopt;
  }
  return reference.substr(2, reference.size() - 3);
}

// Unlike Store, Define does not add to stored_, so values from outside never appear among the
// component's answers.
bool ScriptHost::Define(std::string_view name, std::string_view value) {
  if (name.empty() || name.find_first_of("[]=") != std::string_view::npos ||
      value.size() > kMaxValueLength) {
    return false;
  }
  values_[Key(name)] = value;
  return true;
}

std::optional<std::string> ScriptHost::Value(std::string_view name) const {
  auto it = values_.find(Key(name));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void ScriptHost::SetFlags(std::string_view name, int32_t flags) { flags_[Key(name)] = flags; }

// A case-insensitive match keeps the first spelling and position: "~ROOM" then "~room" leaves one
// entry named ROOM with the newer value.
void ScriptHost::Store(std::string_view name, std::string_view value) {
  values_[Key(name)] = value;
  for (Stored& entry : stored_) {
    if (platform::EqualsNoCase1252(entry.name, name)) {
      entry.value = value;
      return;
    }
  }
  stored_.push_back({std::string(name), std::string(value)});
}

// Removing the name from both values_ and stored_ means no older value outlives a refused answer.
// The report keeps the name as the caller spelled it.
void ScriptHost::Refuse(std::string_view name, size_t length) {
  values_.erase(Key(name));
  std::erase_if(stored_,
                [&](const Stored& entry) { return platform::EqualsNoCase1252(entry.name, name); });
  refused_.push_back({std::string(name), length});
}

// Swapping with an empty vector returns the pending list and leaves the member empty in one step,
// as TakeTrace and TakeNotes also do.
std::vector<ScriptHost::Refused> ScriptHost::TakeRefused() {
  std::vector<Refused> taken;
  taken.swap(refused_);
  return taken;
}

ScriptHost::Trace ScriptHost::TakeTrace() {
  Trace taken;
  std::swap(taken, trace_);
  return taken;
}

std::vector<std::string> ScriptHost::TakeNotes() {
  std::vector<std::string> taken;
  taken.swap(notes_);
  return taken;
}

// Returns 0 when recorded and 1 when refused. The announcement test comes before value is read as
// text.
int32_t STDMETHODCALLTYPE ScriptHost::SetVariable(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return 1;
  std::string_view plain = name;
  if (IsAnnouncement(value)) {
    for (const std::string& known : announced_) {
      // A name already announced, in any case, is ignored, so announced_ holds each name once.
      if (platform::EqualsNoCase1252(known, plain)) return 0;
    }
    announced_.emplace_back(plain);
    return 0;
  }
  // Only one leading "~" is removed, and a name that is just "~" becomes empty and is refused.
  if (!plain.empty() && plain[0] == '~') plain.remove_prefix(1);
  if (plain.empty()) return 1;
  // strnlen reads at most kMaxValueLength + 1 bytes, enough to tell an overlong value. strlen
  // measures the full length only on that path, for the refusal.
  const size_t length = strnlen(value, kMaxValueLength + 1);
  if (length > kMaxValueLength) {
    Refuse(plain, std::strlen(value));
    return 1;
  }
  Store(plain, std::string_view(value, length));
  if (tracing_) trace_.stored.push_back({std::string(plain), std::string(value, length)});
  return 0;
}

// Copies the value with its terminator and returns 1 only when it fits. Otherwise it returns 0 and
// leaves buffer unchanged.
int32_t STDMETHODCALLTYPE ScriptHost::GetVariable(const char* reference, char* buffer, int size) {
  if (reference == nullptr || buffer == nullptr || size <= 0) return 0;
  const std::string_view text = reference;
  std::optional<std::string> value;
  // Text starting "%[?", or not of the "%[NAME]" form, takes the question path, so a prompting
  // reference is never looked up as a plain name.
  if (text.substr(0, 3) == "%[?" || !ReferenceName(text)) {
    // The bare AgentType is tested before ParseVariableQuestion, so it is never asked as a
    // GlobalVariablePrompt text.
    if (platform::EqualsNoCase1252(text, "AgentType")) {
      value = Value("AgentType");
    } else if (auto question = ParseVariableQuestion(text)) {
      if (question->name.empty()) {
        notes_.push_back("GlobalVariablePrompt '" + std::string(text) +
                         "' names no variable (NAME or NAME, PROMPT); nothing was asked");
        return 0;
      }
      value = AskVariableQuestion(*question);
      // An answer is stored, defining its name for later lines, before the size check against the
      // caller's buffer. An overlong answer is refused instead, which removes any earlier value of
      // that name.
      if (value) {
        if (value->size() > kMaxValueLength) {
          Refuse(question->name, value->size());
          return 0;
        }
        Store(question->name, *value);
      }
    }
  } else {
    value = Value(*ReferenceName(text));
  }
  // The ">=" leaves room for the terminator: with size 100, a value of 99 characters fits and one
  // of 100 does not.
  if (!value || value->size() >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, value->c_str(), value->size() + 1);
  if (tracing_) trace_.resolved.emplace_back(text, *value);
  return 1;
}

// Returns -1 (all bits) when no mask is set or the text is not "%[NAME]". After SetFlags("A", 2),
// "%[a]" reports 2 while a bare "A" reports -1.
int32_t STDMETHODCALLTYPE ScriptHost::GetVariableFlags(const char* reference) {
  if (reference == nullptr) return -1;
  const auto name = ReferenceName(reference);
  if (!name) return -1;
  auto it = flags_.find(Key(*name));
  return it == flags_.end() ? -1 : it->second;
}

// The path services work on buffers of exactly the platform's maximum
// path; a smaller buffer cannot take their result and is refused.
int32_t STDMETHODCALLTYPE ScriptHost::MapFromLetter(char* path, const char* networkName, int size) {
  if (path == nullptr || size < kMappingPathSize) return 1;
  // A path whose first kMappingPathSize bytes hold no terminator is refused before the path
  // services read it.
  if (strnlen(path, kMappingPathSize) == static_cast<size_t>(kMappingPathSize)) return 1;
  // An empty name is passed on as null, the same as no name.
  const char* computer = networkName != nullptr && *networkName ? networkName : nullptr;
  return drbatch::MakeNetworkPath(path, computer) ? 0 : 1;
}

int32_t STDMETHODCALLTYPE ScriptHost::MapToLetter(char* path, const char* localName, int size) {
  if (path == nullptr || size < kMappingPathSize) return 1;
  if (strnlen(path, kMappingPathSize) == static_cast<size_t>(kMappingPathSize)) return 1;
  const char* computer = localName != nullptr && *localName ? localName : nullptr;
  // The path is copied only while tracing, because the mapping rewrites it in place.
  const std::string before = tracing_ ? std::string(path) : std::string();
  if (!drbatch::MakeLocalPath(path, computer, true)) return 1;
  if (tracing_) trace_.mapped.emplace_back(before, path);
  return 0;
}

}  // namespace suite_host
