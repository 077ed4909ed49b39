// Setting and removing a variable of the process environment in a test,
// the same way on Linux (setenv) and Windows (_putenv_s, which the C
// runtime's getenv reads).
#pragma once

#include <cstdlib>
#include <string>

namespace platform::test {

inline void SetVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void UnsetVariable(const std::string& name) {
#ifdef _WIN32
  _putenv_s(name.c_str(), "");
#else
  unsetenv(name.c_str());
#endif
}

}  // namespace platform::test
