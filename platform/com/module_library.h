// A shared library loaded at run time by its file name, as a component
// loads a helper library it can do without: a missing file or symbol is
// an answer, never an error box or an exception. The library is unloaded
// when the object goes.
#pragma once

#include <string>

namespace platform::com {

class ModuleLibrary {
 public:
  ModuleLibrary() = default;
  ~ModuleLibrary() { Free(); }
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // `path` is Windows form (on Linux mapped through the drive table, or a
  // Linux path as ModuleFileName gives one where no drive maps it). False
  // when the file is missing or is no loadable library; error() then says
  // why.
  bool Load(const std::string& path);
  // The address of an exported symbol; null when there is none.
  void* Symbol(const char* name) const;
  void Free();
  // Leaves the library loaded for the life of the process, as activation
  // keeps the libraries it loads.
  void Keep() { handle_ = nullptr; }
  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The file a library of the suite is on this system, from its base name
// ("pobat32"): "libpobat32.so" on Linux, "POBAT32.DLL" on Windows.
std::string LibraryFileName(const std::string& baseName);

// The running program's own file (on Linux with symbolic links followed);
// empty when it cannot be found.
std::string ProgramFileName();

// The directory part of a module path, up to and including its last
// separator ('\' or '/'); empty when it has none.
std::string ModuleDirectory(const std::string& modulePath);

}  // namespace platform::com
