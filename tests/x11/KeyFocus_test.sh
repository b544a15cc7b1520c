#!/usr/bin/env bash
# Real key presses reach the demo window on an X server without a window manager (a kiosk, a bare
# Xvfb), where nobody gives it the input focus: Escape ends the demo as soon as it plays, and again
# after the focus went elsewhere and a click came back into the window. Under a window manager
# (openbox) the same keys keep working.
#   KeyFocus_test.sh TARVEX ARCHIVE
set -euo pipefail
tarvex=$1
archive=$2
source "$(dirname "$0")/XTest.sh"
require_tools xvfb-run xdotool xmessage
under_xvfb 1280x1024 "$0" "$@"

# Starts the demo and waits until it plays (its caption shows the time); sets pid and window.
start_demo() {
  local name=$1
  "$tarvex" --no-dialog --window --archive "$archive" --quit-after 120 >"$work/$name.txt" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 120); do
    window=$(xdotool search --onlyvisible --name '^Tarvex' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || { echo "FAILED: $name: no demo window appeared" >&2; cat "$work/$name.txt" >&2; return 1; }
  for _ in $(seq 120); do
    case "$(xdotool getwindowname "$window")" in *" s") return 0 ;; esac
    sleep 0.5
  done
  echo "FAILED: $name: the demo did not start playing" >&2
  return 1
}

# Presses Escape as a keyboard would (to whichever window has the focus) and expects the demo to
# end within 6 s with status 0.
escape_ends_demo() {
  local what=$1
  xdotool key Escape
  for _ in $(seq 30); do
    if ! kill -0 "$pid" 2>/dev/null; then
      local status=0
      wait "$pid" || status=$?
      pid=""
      [ "$status" = 0 ] || { echo "FAILED: $what: the demo ended with status $status" >&2; return 1; }
      echo "ok: $what"
      return 0
    fi
    sleep 0.2
  done
  echo "FAILED: $what: Escape did not end the demo (focus on $(xdotool getwindowfocus 2>/dev/null || echo none))" >&2
  return 1
}

run_case() {
  local name=$1
  start_demo "$name"
  escape_ends_demo "$name: Escape as the demo plays"

  # Another client's window takes the focus (and the pointer), so Escape goes there; a click back
  # into the demo window must bring the keys with it.
  start_demo "$name, focus elsewhere"
  xmessage -geometry +0+0 "another window" &
  other=$!
  local otherWindow=""
  for _ in $(seq 50); do
    otherWindow=$(xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | head -1 || true)
    [ -n "$otherWindow" ] && break
    sleep 0.2
  done
  [ -n "$otherWindow" ] || { echo "FAILED: $name: the other window did not appear" >&2; return 1; }
  xdotool mousemove --window "$otherWindow" 5 5 click 1
  xdotool windowfocus --sync "$otherWindow"
  xdotool key Escape
  sleep 1
  kill -0 "$pid" 2>/dev/null || { echo "FAILED: $name: Escape in another window ended the demo" >&2; return 1; }
  xdotool mousemove --window "$window" 100 100 click 1
  escape_ends_demo "$name: Escape after a click into the window"
  kill "$other" 2>/dev/null || true
  other=""
}

work=$(mktemp -d)
pid=""
other=""
wm=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$other" ] && kill "$other" 2>/dev/null; [ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
bare_and_under_openbox
