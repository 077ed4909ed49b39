// ExportRegFile's work: the REGEDIT4 file of a registry key (see
// reg_file_writer.h) written to a file.
#pragma once

#include <cstdint>

#include "platform/registry.h"

namespace pobatch {

// Writes the file at `filePath` (Windows form), replacing one that is
// there; a file that could not be written whole is removed again. Returns
// 0 or a Windows error number: FormatRegFile's errors, kErrorInvalidParameter
// for a null key name or path, and the file's own (3 no such folder, 5
// access denied, 112 disk full, 29 any other write failure).
uint32_t ExportKeyToFile(platform::Registry& registry, const char* keyName, const char* filePath,
                         const char* policyKey, uint32_t flags);

}  // namespace pobatch
