// The questions as text on a terminal, the same on every system: the
// dialog logic (the keys of the distribution question, the input's
// correction loop, the message box's answers) over a small terminal
// interface that each system implements on its own terminal calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/user_interface.h"

namespace platform::ui {

// The Escape key among the keys a terminal reports; Enter is '\r'.
constexpr char kEscapeKey = '\x1b';

class ConsoleTerminal {
 public:
  virtual ~ConsoleTerminal() = default;
  // Writes ANSI text; "\n" ends a line.
  virtual void Write(std::string_view ansi) = 0;
  // Writes ANSI text over the current line from its start, covering all
  // that stood there before.
  virtual void RewriteLine(std::string_view ansi) = 0;
  // One line with the terminal's own editing and echo, without its end, in
  // ANSI; false at the end of input.
  virtual bool ReadLine(std::string& line) = 0;
  // From here until EndKeys each key arrives as typed, without echo.
  virtual void BeginKeys() = 0;
  virtual void EndKeys() = 0;
  // Waits up to `milliseconds` (negative: without end) for keys; those typed
  // as ANSI characters, kEscapeKey for a lone Escape and '\r' for Enter;
  // empty when the time ran out; nullopt when the terminal went away.
  virtual std::optional<std::string> WaitForKeys(int64_t milliseconds) = 0;
  // Drops what was typed and not read yet.
  virtual void FlushTypeahead() = 0;
};

// The user interface on `terminal`.
std::unique_ptr<UserInterface> MakeConsoleDialogs(std::unique_ptr<ConsoleTerminal> terminal);

}  // namespace platform::ui
