// The entry points of libpobat32.so, with C linkage.
//
//   uint32_t ExportRegFile(const char* keyName, const char* filePath,
//                          const char* policyKey, uint32_t flags)
//     Writes `keyName` and its subkeys as a REGEDIT4 file (reg_file_writer.h)
//     at `filePath`. `flags` 0 writes full key paths and ignores
//     `policyKey` (null is allowed then); flag 1 names the exported key
//     itself by the `policyKey` text. Other flags are refused. Returns 0
//     or a Windows error number (reg_export.h).
//
//   void PobatUseRegistry(platform::Registry* registry)
//     The registry ExportRegFile reads until the next call; null goes back
//     to this library's own view of the machine registry. Each module
//     carries its own copy of the platform layer, and a hive one module has
//     loaded is seen only through that module's registry, so a caller that
//     loaded the hive it wants exported hands its registry in first.
#include <atomic>
#include <cstdint>
#include <new>

#include "platform/com/bstr.h"
#include "platform/registry.h"
#include "pobatch/reg_export.h"

namespace {
std::atomic<platform::Registry*> g_callerRegistry{nullptr};
}  // namespace

PALIMAR_COM_EXPORT void PobatUseRegistry(platform::Registry* registry) {
  g_callerRegistry.store(registry);
}

PALIMAR_COM_EXPORT uint32_t ExportRegFile(const char* keyName, const char* filePath,
                                          const char* policyKey, uint32_t flags) {
  try {
    platform::Registry* caller = g_callerRegistry.load();
    return pobatch::ExportKeyToFile(caller ? *caller : platform::CurrentRegistry(), keyName,
                                    filePath, policyKey, flags);
  } catch (const std::bad_alloc&) {
    return platform::kErrorNotEnoughMemory;
  } catch (...) {
    return 29;  // ERROR_WRITE_FAULT: nothing may cross the library's boundary
  }
}
