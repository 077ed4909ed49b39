#include "platform/com/module_library.h"

namespace platform::com {

std::string ModuleDirectory(const std::string& modulePath) {
  const size_t last = modulePath.find_last_of("\\/");
  return last == std::string::npos ? std::string() : modulePath.substr(0, last + 1);
}

}  // namespace platform::com
