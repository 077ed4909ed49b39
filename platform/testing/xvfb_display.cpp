/*
 * Starts an Xvfb server as a child process for tests and learns which display it took from a pipe
 * whose write end is handed to Xvfb with -displayfd. The constructor forks and execs Xvfb, then
 * reads the pipe until a newline arrives or a poll waits out the start bound. It sets name_ only
 * on success and error_ otherwise, and ok() tells the two apart. Shared keeps one instance for the
 * process that also points DISPLAY at it, while StartOwn returns a separate one. Kill and the
 * destructor both signal and reap the child, and Kill clears pid_ so the destructor does nothing
 * afterwards.
 */
#include "platform/testing/xvfb_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace platform::test {
namespace {

// Xvfb reports its display number within a second or two; this bound is
// only reached when it cannot start at all.
constexpr int kStartPatienceMilliseconds = 20000;

// An empty PATH entry is skipped, and with PATH unset only /usr/bin and /bin are searched.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

std::string XvfbDisplay::MissingTools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"}) {
    if (!OnPath(tool)) missing += missing.empty() ? tool : std::string(", ") + tool;
  }
  return missing;
}

XvfbDisplay& XvfbDisplay::Shared() {
  // The static is built once, so a failed start is not retried on later calls.
  static XvfbDisplay display(true);
  return display;
}

std::unique_ptr<XvfbDisplay> XvfbDisplay::StartOwn() {
  return std::unique_ptr<XvfbDisplay>(new XvfbDisplay(false));
}

void XvfbDisplay::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

XvfbDisplay::XvfbDisplay(bool setDisplay) {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  pid_t pid = fork();
  if (pid < 0) {
    error_ = "fork failed";
    return;
  }
  if (pid == 0) {
    // The write end stays open across exec, since the pipe has no close-on-exec flag, so Xvfb can
    // write to it by number.
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // If exec fails, the child exits and its write end closes, so the parent's read sees end of
    // file rather than waiting out the bound.
    _exit(127);
  }
  pid_ = pid;
  // With the parent's write end closed, Xvfb exiting ends the read at once.
  close(fds[1]);
  // Xvfb writes the number of the display it took, then a newline.
  std::string number;
  while (number.empty() || number.back() != '\n') {
    pollfd fd{fds[0], POLLIN, 0};
    char c;
    if (poll(&fd, 1, kStartPatienceMilliseconds) <= 0 || read(fds[0], &c, 1) != 1) break;
    number.push_back(c);
  }
  close(fds[0]);
  // At least one digit plus the newline is needed, e.g. "7\n" gives ":7".
  if (number.size() < 2 || number.back() != '\n') {
    error_ = "Xvfb did not report a display";
    return;
  }
  number.pop_back();
  name_ = ":" + number;
  if (setDisplay) setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

int RunShell(const std::string& script) {
  int status = std::system(script.c_str());
  // A shell killed by a signal also counts as -1.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace platform::test
