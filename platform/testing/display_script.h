// The shell functions that the display tests' xdotool scripts share:
// `wait_window NAME` prints the id of the visible window of that title,
// polling for at most 20 seconds; `next_window NAME ID` the next one once
// window ID has gone; `gone NAME` waits for it to disappear; `geometry ID
// FILE` saves its place and size; `shot ID FILE` saves it as a PNG. FILEs
// are below $SHOTS. With them, the reader of a `geometry` file and the long
// texts the tests show.
#pragma once

#include <istream>
#include <map>
#include <string>

namespace platform::test {

inline constexpr const char* kDisplayScriptFunctions = R"(
wait_window() {
  for i in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "no window '$1'" >&2; return 1
}
next_window() {
  # The next window of that title once the window $2 has gone.
  for i in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -v "^$2\$" | head -n 1) || true
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "no second window '$1'" >&2; return 1
}
gone() {
  for i in $(seq 200); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "window '$1' stayed" >&2; return 1
}
geometry() {
  # The window's place and size as WIDTH=, HEIGHT=, X=, Y= lines.
  xdotool getwindowgeometry --shell "$1" > "$SHOTS/$2"
}
shot() {
  # A moment for the first drawing; the picture is for people, no result
  # depends on it.
  sleep 0.5
  xwd -silent -id "$1" | convert xwd:- "$SHOTS/$2"
}
)";

// What `geometry` wrote, as numbers by name (WIDTH, HEIGHT, X, Y).
inline std::map<std::string, int> ReadGeometry(std::istream& in) {
  std::map<std::string, int> values;
  std::string line;
  while (std::getline(in, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
  }
  return values;
}

// `count` characters of words, as a long question or message reads (no
// comma: the package commands split their parameters there).
inline std::string LongText(size_t count) {
  const std::string words =
      "The accounts program will be replaced by its new version and every open document must be "
      "saved and closed before the installation starts. ";
  std::string text;
  while (text.size() < count) text += words;
  text.resize(count);
  return text;
}

}  // namespace platform::test
