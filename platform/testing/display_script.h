// The shell functions that the display tests' xdotool scripts share:
// `wait_window NAME` prints the id of the visible window of that title,
// polling for at most 20 seconds; `next_window NAME ID` the next one once
// window ID has gone; `gone NAME` waits for it to disappear; `geometry ID
// FILE` saves its place and size; `shot ID FILE` saves it as a PNG. FILEs
// are below $SHOTS.
#pragma once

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

}  // namespace platform::test
