// Registration of the package-script component on this machine: the
// library's own DllRegisterServer writes its ProgID and class keys into the
// machine registry, which is where activation looks.
#pragma once

#include <string>

namespace suite_host {

// Loads `libraryPath` and calls its DllRegisterServer. False with `error`
// set when the library cannot be loaded, has no such entry point, or the
// registry does not name it afterwards; `registered` is then the module
// path the registry holds for the ProgID.
// The path of the library file `fileName` in the directory of the running
// program's file (symbolic links followed), where the build and an
// installation both put the component libraries; just `fileName` when the
// program's file cannot be found.
std::string LibraryBesideProgram(const std::string& fileName);

bool RegisterComponentLibrary(const std::string& libraryPath, std::string& registered,
                              std::string& error);

}  // namespace suite_host
