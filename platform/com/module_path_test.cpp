#include "platform/com/module_path.h"

#include <gtest/gtest.h>

#include "platform/com/module_library.h"
#include "platform/env.h"

namespace platform::com {
namespace {

class UnmappedEnv : public EnvWrapper {
 public:
  UnmappedEnv() : EnvWrapper(DefaultEnv()) {}
  std::string mapped;
  std::string GetModuleFileName(const void*) override { return mapped; }
};

// A full path as the system names files: "/..." on Linux, "X:\..." on Windows.
bool IsSystemFullPath(const std::string& path) {
  return (!path.empty() && path[0] == '/') ||
         (path.size() > 2 && path[1] == ':' && path[2] == '\\');
}

TEST(ModulePath, WindowsFormWhenMappedElseTheSystemsPath) {
  UnmappedEnv env;
  ScopedEnv scoped(env);
  static const int anchor = 0;
  env.mapped = "C:\\PROGRAM\\TESTS";
  EXPECT_EQ(ModuleFileName(&anchor), "C:\\PROGRAM\\TESTS");
  env.mapped.clear();
  const std::string path = ModuleFileName(&anchor);
  EXPECT_TRUE(IsSystemFullPath(path)) << path;
  EXPECT_NE(path.find("platform_com_tests"), std::string::npos) << path;
  // The anchor lies in the program: its file is the program's own, which
  // the libraries beside it are found from.
  EXPECT_EQ(ProgramFileName(), path);
}

}  // namespace
}  // namespace platform::com
