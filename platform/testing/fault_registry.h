// A Registry that injects failures into another: an armed operation returns
// the chosen error without reaching the target, every other call goes
// through. It also counts the handles opened through it and not closed, so
// a test can show that code closes what it opens.
//
//   auto hive = MakeScratchRegistry();
//   FaultRegistry registry(*hive);
//   registry.FailCall(FaultRegistry::Call::kSetValue, kErrorAccessDenied);
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::test {

class FaultRegistry : public RegistryWrapper {
 public:
  enum class Call {
    kCreateKey, kOpenKey, kCloseKey, kDeleteKey, kDeleteTree, kEnumKey, kEnumValue,
    kQueryInfoKey, kSetValue, kQueryValue, kDeleteValue, kFlushKey, kLoadKey, kUnLoadKey,
    kSaveKey,
  };

  explicit FaultRegistry(Registry& target) : RegistryWrapper(target) {}

  // Makes `call` return `error`. With `nth` > 0 only the nth such call
  // (counting from 1, failed ones included) fails.
  void FailCall(Call call, WinError error, int nth = 0);
  // Forgets every fault and count; open handles stay counted.
  void Reset();
  // Handles that CreateKey or OpenKey gave out here and CloseKey has not
  // closed.
  size_t OpenHandles();

  WinError CreateKey(RegKey parent, const std::string& subKey, RegKey& result,
                     bool* created = nullptr) override;
  WinError OpenKey(RegKey parent, const std::string& subKey, uint32_t access,
                   RegKey& result) override;
  WinError CloseKey(RegKey key) override;
  WinError DeleteKey(RegKey parent, const std::string& subKey) override;
  WinError DeleteTree(RegKey parent, const std::string& subKey) override;
  WinError EnumKey(RegKey key, uint32_t index, std::string& name) override;
  WinError EnumValue(RegKey key, uint32_t index, std::string& name, uint32_t* type) override;
  WinError QueryInfoKey(RegKey key, RegKeyInfo& info) override;
  WinError SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                    uint32_t size) override;
  WinError QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                      uint32_t* size) override;
  WinError DeleteValue(RegKey key, const std::string& name) override;
  WinError FlushKey(RegKey key) override;
  WinError LoadKey(RegKey root, const std::string& subKey, const std::string& file) override;
  WinError UnLoadKey(RegKey root, const std::string& subKey) override;
  WinError SaveKey(RegKey key, const std::string& file) override;

 private:
  struct Rule {
    Call call;
    WinError error;
    int nth;
  };

  // Counts the call; true with `error` set when a rule makes it fail.
  bool Fails(Call call, WinError& error);

  std::mutex mutex_;
  std::vector<Rule> rules_;
  std::vector<int> counts_;  // by Call
  std::set<RegKey> handles_;
};

}  // namespace platform::test
