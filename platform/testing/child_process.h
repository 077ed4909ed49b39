// Running part of a test in a second process, for behaviour that must hold
// between processes (locks, sharing).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace platform::test {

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
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "child process died: " + report;
  if (WEXITSTATUS(status) != 0 && report.empty()) return "child process failed";
  return report;
}

}  // namespace platform::test
