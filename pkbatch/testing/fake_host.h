// A host client object for tests and the fuzzer: variables and flags in
// maps, path mappings in maps, announcements and stored answers recorded,
// either interface can be withheld, and references are counted.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pkbatch/host_interfaces.h"

namespace pkbatch::test {

class FakeHost final : public IScriptVariables, public IPathMapping {
 public:
  // One SetVariable call; `announced` when the value pointer had all bits set.
  struct Set {
    std::string name;
    std::string value;
    bool announced = false;
  };

  std::map<std::string, std::string> values;  // by reference text
  std::map<std::string, int32_t> flags;       // by reference text; missing: all bits
  std::map<std::string, std::string> fromLetter;  // MapFromLetter: path -> network form
  std::map<std::string, std::string> toLetter;    // MapToLetter: network form -> path
  std::vector<std::string> lookups;           // GetVariable calls in order
  std::vector<Set> sets;                      // SetVariable calls in order
  std::vector<std::string> mappedWith;        // network or local names given to the mapping
  bool offerVariables = true;
  bool offerMapping = true;
  // Answers every lookup and mapping by filling the whole buffer, without
  // a terminator: 'v' for variables, 'p' for paths.
  bool fillWholeBuffer = false;
  int refs = 1;                  // the test's own reference

  platform::com::HRESULT STDMETHODCALLTYPE QueryInterface(const GUID& iid, void** out) override {
    if (iid == platform::com::IID_IUnknown || (offerVariables && iid == IID_IScriptVariables)) {
      *out = static_cast<IScriptVariables*>(this);
    } else if (offerMapping && iid == IID_IPathMapping) {
      *out = static_cast<IPathMapping*>(this);
    } else {
      *out = nullptr;
      return platform::com::E_NOINTERFACE;
    }
    ++refs;
    return platform::com::S_OK;
  }
  platform::com::ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  platform::com::ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  int32_t STDMETHODCALLTYPE SetVariable(const char* name, const char* value) override {
    Set set;
    set.name = name;
    set.announced = value == reinterpret_cast<const char*>(~uintptr_t{0});
    if (!set.announced) set.value = value;
    sets.push_back(std::move(set));
    return 0;
  }
  int32_t STDMETHODCALLTYPE GetVariable(const char* reference, char* buffer, int size) override {
    lookups.emplace_back(reference);
    if (fillWholeBuffer) {
      std::memset(buffer, 'v', static_cast<size_t>(size));
      return 1;
    }
    auto it = values.find(reference);
    if (it == values.end() || it->second.size() >= static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return 1;
  }
  int32_t STDMETHODCALLTYPE Reserved() override { return 0; }
  int32_t STDMETHODCALLTYPE GetVariableFlags(const char* reference) override {
    auto it = flags.find(reference);
    return it == flags.end() ? -1 : it->second;
  }
  int32_t STDMETHODCALLTYPE MapFromLetter(char* path, const char* networkName, int size) override {
    mappedWith.emplace_back(networkName);
    return Map(fromLetter, path, size);
  }
  int32_t STDMETHODCALLTYPE MapToLetter(char* path, const char* localName, int size) override {
    mappedWith.emplace_back(localName);
    return Map(toLetter, path, size);
  }

  platform::com::IUnknown* unknown() { return static_cast<IScriptVariables*>(this); }

 private:
  int32_t Map(const std::map<std::string, std::string>& table, char* path, int size) {
    if (fillWholeBuffer) {
      std::memset(path, 'p', static_cast<size_t>(size));
      return 0;
    }
    auto it = table.find(path);
    if (it == table.end() || it->second.size() >= static_cast<size_t>(size)) return 1;
    std::memcpy(path, it->second.c_str(), it->second.size() + 1);
    return 0;
  }
};

}  // namespace pkbatch::test
