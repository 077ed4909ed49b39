// The scratch registry on Windows: the system registry, with each root
// redirected to a key of its own below
// HKEY_CURRENT_USER\Software\PalimarScratch\<process>-<number>, which is
// deleted with it. So a test writes where it likes and leaves the machine
// as it found it. Handles the test opens are the system's; only the root
// constants are redirected.
// Hives still load below the real HKEY_LOCAL_MACHINE and HKEY_USERS, the
// only places the system loads them.
#include "platform/testing/scratch_registry.h"

#include <atomic>
#include <map>
#include <string>

#include "platform/win/win_registry.h"
#include "platform/win/windows_api.h"

namespace platform::test {
namespace {

bool IsRoot(RegKey key) { return key >= kHkeyClassesRoot && key <= kHkeyDynData; }

// The scratch key's subkey that stands for a root; classes root is, as on
// the machine, the classes key of the local machine root.
const char* RootPath(RegKey root) {
  switch (root) {
    case kHkeyClassesRoot: return "HKLM\\SOFTWARE\\Classes";
    case kHkeyCurrentUser: return "HKCU";
    case kHkeyLocalMachine: return "HKLM";
    case kHkeyUsers: return "HKU";
    case kHkeyCurrentConfig: return "HKCC";
    default: return nullptr;  // HKEY_DYN_DATA stays the system's: NT has none
  }
}

class ScratchRegistry : public RegistryWrapper {
 public:
  ScratchRegistry() : RegistryWrapper(system_) {
    static std::atomic<int> counter{0};
    base_ = "Software\\PalimarScratch\\" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(counter.fetch_add(1));
  }
  ~ScratchRegistry() override {
    for (auto& [root, key] : roots_) (void)system_.CloseKey(key);
    (void)system_.DeleteTree(kHkeyCurrentUser, base_);
  }

  WinError CreateKey(RegKey parent, const std::string& subKey, RegKey& result,
                     bool* created) override {
    return system_.CreateKey(Map(parent), subKey, result, created);
  }
  WinError OpenKey(RegKey parent, const std::string& subKey, uint32_t access,
                   RegKey& result) override {
    return system_.OpenKey(Map(parent), subKey, access, result);
  }
  WinError CloseKey(RegKey key) override {
    return IsRoot(key) ? kErrorSuccess : system_.CloseKey(key);
  }
  WinError DeleteKey(RegKey parent, const std::string& subKey) override {
    return system_.DeleteKey(Map(parent), subKey);
  }
  WinError DeleteTree(RegKey parent, const std::string& subKey) override {
    return system_.DeleteTree(Map(parent), subKey);
  }
  WinError EnumKey(RegKey key, uint32_t index, std::string& name) override {
    return system_.EnumKey(Map(key), index, name);
  }
  WinError EnumValue(RegKey key, uint32_t index, std::string& name, uint32_t* type) override {
    return system_.EnumValue(Map(key), index, name, type);
  }
  WinError QueryInfoKey(RegKey key, RegKeyInfo& info) override {
    return system_.QueryInfoKey(Map(key), info);
  }
  WinError SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                    uint32_t size) override {
    return system_.SetValue(Map(key), name, type, data, size);
  }
  WinError QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                      uint32_t* size) override {
    return system_.QueryValue(Map(key), name, type, data, size);
  }
  WinError DeleteValue(RegKey key, const std::string& name) override {
    return system_.DeleteValue(Map(key), name);
  }
  WinError FlushKey(RegKey key) override { return system_.FlushKey(Map(key)); }
  WinError SaveKey(RegKey key, const std::string& file) override {
    return system_.SaveKey(Map(key), file);
  }

 private:
  // The scratch key of a root, made on first use; any other key as it is.
  RegKey Map(RegKey key) {
    const char* path = IsRoot(key) ? RootPath(key) : nullptr;
    if (path == nullptr) return key;
    auto found = roots_.find(key);
    if (found != roots_.end()) return found->second;
    RegKey made = 0;
    // A root that cannot be made gives no key: the call fails rather than
    // reach the machine's own root.
    if (system_.CreateKey(kHkeyCurrentUser, base_ + "\\" + path, made) != kErrorSuccess) {
      return 0;
    }
    roots_[key] = made;
    return made;
  }

  WinRegistry system_;
  std::string base_;
  std::map<RegKey, RegKey> roots_;
};

}  // namespace

std::unique_ptr<Registry> MakeScratchRegistry() { return std::make_unique<ScratchRegistry>(); }

}  // namespace platform::test
