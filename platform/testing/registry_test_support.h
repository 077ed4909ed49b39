// Helpers shared by the registry and hive tests: a scratch directory, a
// registry over it whose drive C: is that directory, and running a check
// in a separate process.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "platform/hive/registry_hive.h"
#include "platform/testing/scratch_dir.h"

namespace platform::test {

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// "C:\A\B" is <dir>/A/B; other drives name nothing.
inline HiveRegistry::PathResolver DriveCResolver(const std::string& dir) {
  return [dir](const std::string& windowsPath) -> std::optional<std::string> {
    if (windowsPath.size() < 3 || (windowsPath.compare(0, 3, "C:\\") != 0 && windowsPath.compare(0, 3, "c:\\") != 0)) {
      return std::nullopt;
    }
    std::string rest = windowsPath.substr(3);
    for (char& c : rest) {
      if (c == '\\') c = '/';
    }
    return dir + "/" + rest;
  };
}

// A registry as a fresh process would see it: its folder is <dir>/registry.
inline std::unique_ptr<HiveRegistry> OpenRegistry(const std::string& dir) {
  return std::make_unique<HiveRegistry>(dir + "/registry", DriveCResolver(dir));
}

// Runs `check` in a child process; returns what it reported ("" = fine).
inline std::string RunInChildProcess(const std::function<std::string()>& check) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(fds[0]);
    std::string report;
    try {
      report = check();
    } catch (const std::exception& e) {
      report = std::string("exception: ") + e.what();
    }
    size_t done = 0;
    while (done < report.size()) {
      ssize_t n = write(fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(report.empty() ? 0 : 1);
  }
  close(fds[1]);
  std::string report;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "child process died: " + report;
  if (WEXITSTATUS(status) != 0 && report.empty()) return "child process failed";
  return report;
}

}  // namespace platform::test
