// What Windows reports about one file: attributes, size and times, read
// from a Linux path (symbolic links followed).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct FileInfo {
  struct stat st = {};
  uint32_t attributes = 0;
  uint64_t size = 0;       // 0 for directories
  int64_t creationTime = 0;  // birth time where the file system keeps it, else change time
  int64_t lastAccessTime = 0;
  int64_t lastWriteTime = 0;
};

// Returns 0 or errno. `name` is the entry's name (hidden when it starts
// with ".").
int ReadFileInfo(const std::string& linuxPath, std::string_view name, FileInfo& info);

// As ReadFileInfo for an entry of a directory search, in one status call:
// a symbolic link is not followed, and for one only `st` is filled (the
// caller decides whether to look through it). `euid` is the effective user,
// asked once per search rather than once per entry.
int ReadEntryInfo(const std::string& linuxPath, std::string_view name, uid_t euid,
                  FileInfo& info);

// As ReadEntryInfo (or, with `follow`, as ReadFileInfo) with the status read
// relative to the open directory `dirFd` (AT_FDCWD for none): `statName` is
// the entry there, `linuxPath` the same entry for the calls that take only a
// path (its extended attribute and write access).
int ReadEntryInfoAt(int dirFd, const char* statName, const std::string& linuxPath,
                    std::string_view name, bool follow, uid_t euid, FileInfo& info);

}  // namespace platform
