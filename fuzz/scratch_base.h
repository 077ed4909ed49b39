// Where a target keeps the files it makes: $TMPDIR when set, else the
// system's memory file system (/dev/shm) when it has one, else /tmp. The
// writers under test flush their files to disk before they rename them, and
// on a disk that flush costs more than everything else an input does; in
// memory it costs nothing and the target runs the code, not the disk.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

inline std::string FuzzScratchBase() {
  const char* base = std::getenv("TMPDIR");
  if (base && *base) return base;
  if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return "/tmp";
}

// Writes `content` as the whole file at `path` with plain system calls: a
// stream's buffer costs more than the few bytes a target writes. False when
// the file could not be opened.
inline bool WriteScratchFile(const std::string& path, std::string_view content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return true;
}
