#include "pkbatch/module_file.h"

#include "platform/com/module_path.h"

namespace pkbatch {

std::string ModuleFileName() {
  // Any address inside this library names it.
  static const char anchor = 0;
  return platform::com::ModuleFileName(&anchor);
}

std::string HelpFilePath() {
  std::string path = ModuleFileName();
  size_t slash = path.find_last_of("\\/");
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + ".HLP";
}

}  // namespace pkbatch
