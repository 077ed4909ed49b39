// A temporary directory for a test: made below $PALIMAR_TEST_TMP (the build
// tree's test-tmp folder under CTest) or else the system's temporary
// directory, and removed with everything in it on destruction.
#pragma once

#include <string>
#include <string_view>

namespace platform::test {

class ScratchDir {
 public:
  // Makes <base>/<prefix>-XXXXXX; throws std::runtime_error when it cannot.
  explicit ScratchDir(std::string_view prefix = "scratch");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Absolute, with symbolic links resolved, so that it compares equal to
  // the paths the platform reports for what lies inside.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace platform::test
