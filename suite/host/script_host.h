// The package host's client object: the variable table and the path
// mapping that the package-script component calls back into while it runs
// or translates a script.
//
// Variables are named without regard to case (Windows-1252). The component
// reaches them as "%[NAME]", as the bare "AgentType", or as a prompting
// reference "%[?TYPE,PROMPT?NAME]", which goes to AskVariableQuestion and
// defines NAME when answered. A run-time command stores its answer under
// "~NAME": the answer defines NAME for the lines that follow, and is what
// the host reports at the end. Translation announces a variable with a
// value pointer of all bits set: the name is recorded, nothing is defined.
//
// Paths are mapped by the directory services' path services: MapToLetter
// through MakeLocalPath (connecting a drive when needed), MapFromLetter
// through MakeNetworkPath.
//
// The object lives on the host's stack or heap, never freed through
// Release: the count is kept so a test can see the component let go.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "suite/host/client_interfaces.h"

namespace suite_host {

class ScriptHost final : public IScriptVariables, public IPathMapping {
 public:
  using ULONG = platform::com::ULONG;

  ScriptHost() = default;
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Longest value a variable may hold: what fits the component's buffer.
  static constexpr size_t kMaxValueLength = kVariableBufferSize - 1;

  // Defines a variable from outside (command line, variables file). False
  // when the name is empty or holds "[", "]" or "=", or the value is longer
  // than kMaxValueLength.
  bool Define(std::string_view name, std::string_view value);
  // The value of a defined variable.
  std::optional<std::string> Value(std::string_view name) const;
  // The mask GetVariableFlags reports for "%[NAME]" (all bits by default).
  void SetFlags(std::string_view name, int32_t flags);

  struct Stored {
    std::string name;  // without the "~"
    std::string value;
  };
  // What the component stored, in the order first stored; a name stored
  // again keeps its place and takes the new value.
  const std::vector<Stored>& stored() const { return stored_; }
  // An answer the host could not keep, being longer than kMaxValueLength:
  // the variable it was for is no longer defined (an older value would be
  // wrong for the lines that follow), and the host reports it.
  struct Refused {
    std::string name;  // without the "~"
    size_t length = 0;
  };
  // The answers refused since the last call, oldest first.
  std::vector<Refused> TakeRefused();
  // What the host did not do and the person running it should know (a
  // GlobalVariablePrompt text that names no variable is not asked), since
  // the last call, oldest first (ANSI).
  std::vector<std::string> TakeNotes();
  // What the component asked of the host while tracing is on: each
  // reference it resolved with its value, each path it mapped, each answer
  // it stored (names without the "~"), in the order asked (ANSI).
  struct Trace {
    std::vector<std::pair<std::string, std::string>> resolved;  // reference, value
    std::vector<std::pair<std::string, std::string>> mapped;    // path, mapped path
    std::vector<Stored> stored;
  };
  void StartTracing() { tracing_ = true; }
  // What was recorded since the last call.
  Trace TakeTrace();
  // Names announced by translation, in order, each once.
  const std::vector<std::string>& announced() const { return announced_; }
  // Current reference count (1 while only the host holds it).
  ULONG references() const { return refs_; }

  platform::com::IUnknown* unknown() { return static_cast<IScriptVariables*>(this); }

  // IUnknown
  platform::com::HRESULT STDMETHODCALLTYPE QueryInterface(const GUID& iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return refs_ > 0 ? --refs_ : 0; }
  // IScriptVariables
  int32_t STDMETHODCALLTYPE SetVariable(const char* name, const char* value) override;
  int32_t STDMETHODCALLTYPE GetVariable(const char* reference, char* buffer, int size) override;
  int32_t STDMETHODCALLTYPE Reserved() override { return 0; }
  int32_t STDMETHODCALLTYPE GetVariableFlags(const char* reference) override;
  // IPathMapping
  int32_t STDMETHODCALLTYPE MapFromLetter(char* path, const char* networkName, int size) override;
  int32_t STDMETHODCALLTYPE MapToLetter(char* path, const char* localName, int size) override;

 private:
  static std::string Key(std::string_view name);
  // The name inside "%[NAME]", or nullopt for any other text.
  static std::optional<std::string_view> ReferenceName(std::string_view reference);
  void Store(std::string_view name, std::string_view value);
  void Refuse(std::string_view name, size_t length);

  ULONG refs_ = 1;
  std::map<std::string, std::string> values_;  // upper-cased name -> value
  std::map<std::string, int32_t> flags_;
  std::vector<Stored> stored_;
  std::vector<std::string> announced_;
  std::vector<Refused> refused_;
  std::vector<std::string> notes_;
  bool tracing_ = false;
  Trace trace_;
};

}  // namespace suite_host
