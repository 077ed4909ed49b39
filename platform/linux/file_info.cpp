#include "platform/linux/file_info.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/linux/dos_attributes.h"

namespace platform {

int ReadFileInfo(const std::string& linuxPath, std::string_view name, FileInfo& info) {
  info = FileInfo{};
  if (stat(linuxPath.c_str(), &info.st) != 0) return errno;
  info.attributes = DosAttributesOf(linuxPath, name, info.st);
  info.size = S_ISDIR(info.st.st_mode) ? 0 : static_cast<uint64_t>(info.st.st_size);
  info.lastAccessTime = info.st.st_atime;
  info.lastWriteTime = info.st.st_mtime;
  info.creationTime = info.st.st_ctime;
  struct statx sx;
  if (statx(AT_FDCWD, linuxPath.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    info.creationTime = sx.stx_btime.tv_sec;
  }
  return 0;
}

}  // namespace platform
