// Where a target keeps the files it makes: $TMPDIR when set, else the
// system's memory file system (/dev/shm) when it has one, else /tmp. The
// writers under test flush their files to disk before they rename them, and
// on a disk that flush costs more than everything else an input does; in
// memory it costs nothing and the target runs the code, not the disk.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

inline std::string FuzzScratchBase() {
  const char* base = std::getenv("TMPDIR");
  if (base && *base) return base;
  if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return "/tmp";
}

// A new folder below FuzzScratchBase() named "<prefix>-XXXXXX", removed
// with what it holds when the process exits normally (a crash leaves it, as
// it was). The list of folders is never destroyed, so the removal at exit
// does not depend on the order in which statics go.
inline std::string MakeScratchDir(const std::string& prefix) {
  std::string pattern = FuzzScratchBase() + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  static auto* const dirs = new std::vector<std::string>;
  if (dirs->empty()) {
    std::atexit([] {
      for (const std::string& dir : *dirs) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
      }
    });
  }
  dirs->push_back(pattern);
  return pattern;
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
