#include "platform/linux/dos_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file.h"

namespace platform {
namespace {

constexpr const char* kXattrName = "user.DOSATTRIB";
constexpr uint32_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint32_t StoredAttributes(const std::string& linuxPath) {
  char value[256];
  ssize_t n = getxattr(linuxPath.c_str(), kXattrName, value, sizeof value);
  if (n <= 0) return 0;
  return ParseDosAttrib(std::string_view(value, static_cast<size_t>(n)));
}

bool IsReadOnly(const std::string& linuxPath, const struct stat& st, uid_t euid) {
  // Root may write anything, so for root the mode bits decide.
  if (euid == 0) return (st.st_mode & 0222) == 0;
  return access(linuxPath.c_str(), W_OK) != 0;
}

}  // namespace

uint32_t ParseDosAttrib(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return 0;
  uint32_t bits = 0;
  for (size_t i = 2; i < value.size() && i < 10 && IsHexDigit(value[i]); ++i) {
    char c = value[i];
    uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    bits = bits * 16 + digit;
  }
  return bits;
}

uint32_t DosAttributesOf(const std::string& linuxPath, std::string_view name,
                         const struct stat& st) {
  return DosAttributesOf(linuxPath, name, st, geteuid());
}

uint32_t DosAttributesOf(const std::string& linuxPath, std::string_view name,
                         const struct stat& st, uid_t euid) {
  uint32_t attributes = StoredAttributes(linuxPath) & kStoredBits;
  if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
  if (IsReadOnly(linuxPath, st, euid)) attributes |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
  if (attributes == 0) attributes = kAttrNormal;
  return attributes;
}

int SetDosAttributes(const std::string& linuxPath, uint32_t attributes) {
  struct stat st;
  if (stat(linuxPath.c_str(), &st) != 0) return errno;
  char text[16];
  int length = snprintf(text, sizeof text, "0x%x", attributes & kStoredBits);
  if (setxattr(linuxPath.c_str(), kXattrName, text, static_cast<size_t>(length), 0) != 0) {
    int err = errno;
    // Without extended attributes only read-only can be kept.
    if (err != ENOTSUP && err != EOPNOTSUPP) return err;
  }
  // A read-only directory on Windows still takes new files; leave its mode.
  if (S_ISDIR(st.st_mode)) return 0;
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attributes & kAttrReadOnly) ? (mode & ~0222) : (mode | S_IWUSR);
  if (wanted != mode && chmod(linuxPath.c_str(), wanted) != 0) return errno;
  return 0;
}

}  // namespace platform
