// Registry files in the REGEDIT4 text form, as the policy editor writes
// them for distribution:
//
//   REGEDIT4                         first line, then a blank line
//   [HKEY_LOCAL_MACHINE\KEY]         one section a key, depth first, each
//   "name"="text"                      followed by its values and a blank
//   @="text"                           line; @ is the default value
//   "count"=dword:0000002a           REG_DWORD of 4 bytes
//   "bytes"=hex:01,02,ff             REG_BINARY
//   "path"=hex(2):25,41,25,00        REG_EXPAND_SZ; hex(7) REG_MULTI_SZ,
//                                      hex(N) any other type N (hex digits)
//
// Lines end in CR LF; text is ANSI. In quoted text a backslash and a
// quote are escaped with a backslash. A hex list longer than a line
// continues after a comma with a backslash, the next line indented by two
// spaces, no line longer than 80 columns unless its value name is. A
// REG_SZ that the quoted form cannot carry exactly (no terminating NUL, a
// NUL inside, CR or LF) is written as hex(1), and a REG_DWORD of another
// size as hex(4), so nothing is lost. A name with CR, LF or NUL cannot be
// written at all.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace pobatch {

// ERROR_INVALID_DATA: a key or value name that the form cannot carry.
constexpr platform::WinError kErrorInvalidData = static_cast<platform::WinError>(13);

// ExportRegFile flags. Without kExportPolicyRoot the policy-key text is
// not used; with it, the exported key's own path in the section names is
// replaced by that text (so "%[PolicyKey]\GroupConfig" names a subkey),
// for an importer that substitutes the key it installs below.
constexpr uint32_t kExportPolicyRoot = 0x1;
constexpr uint32_t kExportKnownFlags = kExportPolicyRoot;

// The value's line (or lines), without the final CR LF; false when the
// name cannot be written.
bool FormatRegValue(const std::string& name, uint32_t type, const std::string& data,
                    std::string& lines);

// The whole file for `keyName` ("HKEY_LOCAL_MACHINE\SOFTWARE\X", a root
// name alone, or the short root names HKLM, HKCU, HKCR, HKU, HKCC) and its
// subkeys in `registry`. Errors: the registry's (kErrorFileNotFound when
// the key is missing), kErrorInvalidParameter for an unknown root, bad
// flags or an unusable policy-key text, kErrorInvalidData for a name that
// cannot be written, kErrorBadKey for keys nested deeper than 512.
platform::WinError FormatRegFile(platform::Registry& registry, const std::string& keyName,
                                 const char* policyKey, uint32_t flags, std::string& text);

}  // namespace pobatch
