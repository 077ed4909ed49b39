// A virtual X display for tests of the graphical user interface: Xvfb on a
// display number it picks itself (so parallel tests never collide), with
// DISPLAY pointing at it while it lives. One per test process: the toolkit
// keeps its first display connection.
#pragma once

#include <memory>
#include <string>

namespace platform::test {

class XvfbDisplay {
 public:
  // The programs the display tests need that are not on PATH ("" when all
  // are there): Xvfb, xdotool, xwd and convert.
  static std::string MissingTools();

  // The process's display, started on first use; check ok().
  static XvfbDisplay& Shared();
  // A display of its own, for a program run as a child process, which a
  // test may end under it; DISPLAY is left alone.
  static std::unique_ptr<XvfbDisplay> StartOwn();

  // Ends the X server now, as a session that closes.
  void Kill();

  bool ok() const { return !name_.empty(); }
  // ":N", or why it could not be started.
  const std::string& name() const { return ok() ? name_ : error_; }

  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

 private:
  explicit XvfbDisplay(bool setDisplay);

  int pid_ = -1;
  std::string name_;
  std::string error_;
};

// Runs a shell script and returns its exit status (-1 when it could not be
// run); the display tests drive the windows with xdotool from one.
int RunShell(const std::string& script);

}  // namespace platform::test
