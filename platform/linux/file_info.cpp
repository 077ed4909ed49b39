#include "platform/linux/file_info.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/dos_attributes.h"

namespace platform {

namespace {

struct timespec TimeOf(const struct statx_timestamp& t) {
  struct timespec out = {};
  out.tv_sec = t.tv_sec;
  out.tv_nsec = t.tv_nsec;
  return out;
}

// One statx call gives what stat gives and the birth time: a directory
// search reads every entry, so the second call per entry is worth saving.
// False with errno set when the call fails; ENOSYS where the kernel or a
// filter refuses statx altogether.
bool StatWithBirth(int dirFd, const char* statName, bool follow, struct stat& st, int64_t& birth,
                   bool& hasBirth) {
  struct statx sx;
  const int flags = AT_STATX_SYNC_AS_STAT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
  if (statx(dirFd, statName, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return false;
  }
  st = {};
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
  st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
  st.st_atim = TimeOf(sx.stx_atime);
  st.st_mtim = TimeOf(sx.stx_mtime);
  st.st_ctim = TimeOf(sx.stx_ctime);
  hasBirth = (sx.stx_mask & STATX_BTIME) != 0;
  birth = sx.stx_btime.tv_sec;
  return true;
}

// The status (a link followed or not) and, unless it is a symbolic link
// left unfollowed, the rest of the details.
int ReadInfo(int dirFd, const char* statName, const std::string& linuxPath, std::string_view name,
             bool follow, uid_t euid, FileInfo& info) {
  info = FileInfo{};
  int64_t birth = 0;
  bool hasBirth = false;
  if (!StatWithBirth(dirFd, statName, follow, info.st, birth, hasBirth)) {
    if (errno != ENOSYS) return errno;
    if (fstatat(dirFd, statName, &info.st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return errno;
  }
  if (S_ISLNK(info.st.st_mode)) return 0;
  info.attributes = DosAttributesOf(linuxPath, name, info.st, euid);
  info.size = S_ISDIR(info.st.st_mode) ? 0 : static_cast<uint64_t>(info.st.st_size);
  info.lastAccessTime = info.st.st_atime;
  info.lastWriteTime = info.st.st_mtime;
  info.creationTime = hasBirth ? birth : info.st.st_ctime;
  return 0;
}

}  // namespace

int ReadFileInfo(const std::string& linuxPath, std::string_view name, FileInfo& info) {
  return ReadInfo(AT_FDCWD, linuxPath.c_str(), linuxPath, name, true, geteuid(), info);
}

int ReadEntryInfo(const std::string& linuxPath, std::string_view name, uid_t euid,
                  FileInfo& info) {
  return ReadInfo(AT_FDCWD, linuxPath.c_str(), linuxPath, name, false, euid, info);
}

int ReadEntryInfoAt(int dirFd, const char* statName, const std::string& linuxPath,
                    std::string_view name, bool follow, uid_t euid, FileInfo& info) {
  return ReadInfo(dirFd, statName, linuxPath, name, follow, euid, info);
}

}  // namespace platform
