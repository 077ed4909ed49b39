// DOS file attributes on Linux. Directory comes from the file type,
// read-only from writability, hidden from a leading "." in the name; hidden,
// system and archive are also kept in the "user.DOSATTRIB" extended
// attribute, the convention Samba uses. We write it as text, "0x" and the
// attribute bits in hex ("0x22"); reading takes the leading hex number of
// any value that starts with "0x" (Samba's binary form starts the same way).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Attributes of an entry named `name` at `linuxPath` with status `st`
// (stat, symbolic links followed). Never 0: a plain file is kAttrNormal.
uint32_t DosAttributesOf(const std::string& linuxPath, std::string_view name,
                         const struct stat& st);
// The same for the effective user `euid` (geteuid()), for callers that look
// at many entries.
uint32_t DosAttributesOf(const std::string& linuxPath, std::string_view name,
                         const struct stat& st, uid_t euid);

// Sets hidden/system/archive (in the extended attribute, where the file
// system supports it) and read-only (the write bits). Returns 0 or errno.
int SetDosAttributes(const std::string& linuxPath, uint32_t attributes);

// The attribute bits of a user.DOSATTRIB value; 0 when it has none.
uint32_t ParseDosAttrib(std::string_view value);

}  // namespace platform
