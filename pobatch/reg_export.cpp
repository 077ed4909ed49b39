#include "pobatch/reg_export.h"

#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/file.h"
#include "pobatch/reg_file_writer.h"

namespace pobatch {
namespace {

constexpr uint32_t kErrorWriteFault = 29;

uint32_t ErrorOfCause(int cause) {
  switch (cause) {
    case platform::kCauseFileNotFound: return platform::kErrorFileNotFound;
    case platform::kCauseBadPath: return platform::kErrorPathNotFound;
    case platform::kCauseAccessDenied: return platform::kErrorAccessDenied;
    case platform::kCauseSharingViolation: return platform::kErrorSharingViolation;
    case platform::kCauseDiskFull: return platform::kErrorDiskFull;
    case platform::kCauseTooManyOpenFiles: return platform::kErrorTooManyOpenFiles;
    default: return kErrorWriteFault;
  }
}

}  // namespace

uint32_t ExportKeyToFile(platform::Registry& registry, const char* keyName, const char* filePath,
                         const char* policyKey, uint32_t flags) {
  if (!keyName || !filePath || !*filePath) return platform::kErrorInvalidParameter;
  std::string text;
  if (platform::WinError rc = FormatRegFile(registry, keyName, policyKey, flags, text)) return rc;
  platform::Env& env = platform::CurrentEnv();
  bool created = false;
  try {
    std::unique_ptr<platform::File> file = env.OpenFile(
        filePath, platform::kModeCreate | platform::kModeWrite | platform::kShareDenyWrite);
    created = true;
    file->Write(text.data(), text.size());
    file->Close();
  } catch (const platform::FileException& e) {
    // Half a registry file would import as if it were whole.
    if (created) (void)env.DeleteFile(filePath);
    return ErrorOfCause(e.cause());
  }
  return 0;
}

}  // namespace pobatch
