// Where a target keeps the files it makes: $TMPDIR when set, else the
// system's memory file system (/dev/shm) when it has one, else /tmp. The
// writers under test flush their files to disk before they rename them, and
// on a disk that flush costs more than everything else an input does; in
// memory it costs nothing and the target runs the code, not the disk.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string FuzzScratchBase() {
  const char* base = std::getenv("TMPDIR");
  if (base && *base) return base;
  if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return "/tmp";
}
