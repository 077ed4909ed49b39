// Helpers shared by the registry and hive tests: a scratch directory, a
// registry over it whose drive C: is that directory, and running a check
// in a separate process (child_process.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "platform/hive/registry_hive.h"
#include "platform/testing/child_process.h"
#include "platform/testing/scratch_dir.h"

namespace platform::test {

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// "C:\A\B" is <dir>/A/B; other drives name nothing.
inline HiveRegistry::PathResolver DriveCResolver(const std::string& dir) {
  return [dir](const std::string& windowsPath) -> std::optional<std::string> {
    if (windowsPath.size() < 3 || (windowsPath.compare(0, 3, "C:\\") != 0 && windowsPath.compare(0, 3, "c:\\") != 0)) {
      return std::nullopt;
    }
    std::string rest = windowsPath.substr(3);
    for (char& c : rest) {
      if (c == '\\') c = '/';
    }
    return dir + "/" + rest;
  };
}

// A registry as a fresh process would see it: its folder is <dir>/registry.
inline std::unique_ptr<HiveRegistry> OpenRegistry(const std::string& dir) {
  return std::make_unique<HiveRegistry>(dir + "/registry", DriveCResolver(dir));
}

}  // namespace platform::test
