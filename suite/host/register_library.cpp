/*
 * Registers the component library on this machine by loading it and calling its own
 * DllRegisterServer, then reads the registry back to confirm that the ProgID resolves to a class
 * with an in-process server path. That path is returned in `registered`. LibraryBesideProgram
 * builds the library paths that callers pass in.
 */
#include "suite/host/register_library.h"

#include "platform/com/interfaces.h"
#include "platform/com/module_library.h"
#include "platform/com/registration.h"
#include "platform/registry.h"
#include "suite/host/batch_object.h"

namespace suite_host {

using namespace platform::com;

std::string LibraryBesideProgram(const std::string& fileName) {
  const std::string program = ProgramFileName();
  // With no program file to go by, the bare file name is handed to the loader as it is.
  if (program.empty()) return fileName;
  return ModuleDirectory(program) + fileName;
}

bool RegisterComponentLibrary(const std::string& libraryPath, std::string& registered,
                              std::string& error) {
  ModuleLibrary library;
  if (!library.Load(libraryPath)) {
    error = "cannot load '" + libraryPath + "': " + library.error();
    return false;
  }
  // The entry point is looked up by name in the library just loaded. A library without it fails
  // here, before anything is kept loaded.
  auto entry = reinterpret_cast<DllRegisterServerFn>(library.Symbol("DllRegisterServer"));
  if (entry == nullptr) {
    error = "'" + libraryPath + "' has no DllRegisterServer entry point";
    return false;
  }
  // The library stays loaded for the process, as activation keeps every
  // library it loads.
  library.Keep();
  const HRESULT hr = entry();
  if (Failed(hr)) {
    error = "DllRegisterServer failed with " + StatusText(hr);
    return false;
  }
  platform::Registry& registry = platform::CurrentRegistry();
  GUID clsid{};
  // Reading the ProgID back catches a DllRegisterServer that reported success but left the
  // registry unchanged.
  if (Failed(ClassIdFromProgId(registry, kBatchEditorProgId, clsid)) ||
      Failed(InProcServerPath(registry, clsid, registered))) {
    error = std::string("the registry does not name ") + kBatchEditorProgId +
            " after DllRegisterServer: the machine registry may not be writable";
    return false;
  }
  return true;
}

}  // namespace suite_host
