#!/usr/bin/env bash
# A double-click on the demo window covers the screen and a second one gives the window back, on an
# X server without a window manager (nobody acts on a full-screen request there) and with one.
#   FullScreenToggle_test.sh TARVEX ARCHIVE
set -euo pipefail
tarvex=$1
archive=$2
source "$(dirname "$0")/XTest.sh"
require_tools xvfb-run xdotool xwininfo
under_xvfb 1280x1024 "$0" "$@"
screen="1280x1024+0+0"

# "WxH+X+Y" of a window, as the X server has it.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                           /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print w "x" h "+" x "+" y }'
}
# Waits up to 10 s for the window to have geometry $2; fails naming what it has.
expect_geometry() {
  local window=$1 wanted=$2 what=$3 seen=""
  for _ in $(seq 100); do
    seen=$(geometry "$window")
    [ "$seen" = "$wanted" ] && { echo "ok: $what: $seen"; return 0; }
    sleep 0.1
  done
  echo "FAILED: $what: the window is $seen, not $wanted" >&2
  return 1
}

run_case() {
  local name=$1
  "$tarvex" --no-dialog --window --archive "$archive" --quit-after 120 >"$work/$name.txt" 2>&1 &
  pid=$!
  local window=""
  for _ in $(seq 120); do
    window=$(xdotool search --onlyvisible --name '^Tarvex' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || { echo "FAILED: $name: no demo window appeared" >&2; cat "$work/$name.txt" >&2; return 1; }
  # The demo is playing once the caption shows its time.
  for _ in $(seq 120); do
    case "$(xdotool getwindowname "$window")" in *" s") break ;; esac
    sleep 0.5
  done
  local windowed
  windowed=$(geometry "$window")
  case "$windowed" in 640x384+*) ;; *) echo "FAILED: $name: the window starts as $windowed" >&2; return 1 ;; esac
  xdotool mousemove --window "$window" 100 100 click --repeat 2 --delay 60 1
  expect_geometry "$window" "$screen" "$name: a double-click covers the screen"
  # Clicks within the double-click time of the last are counted as the third and fourth of one
  # series, not as a new double-click: the user's hand pauses.
  sleep 1
  xdotool mousemove --window "$window" 100 100 click --repeat 2 --delay 60 1
  expect_geometry "$window" "$windowed" "$name: a second double-click gives the window back"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

work=$(mktemp -d)
pid=""
wm=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
bare_and_under_openbox
