#!/usr/bin/env bash
# Ctrl+S saves while the overlay's value field is open: real key presses and a real double-click in
# edit mode under Xvfb. An unsaved change comes through the control socket (an effect that is not
# shown, so the tracks drawn stay where they are); a double-click on the shown camera's middle
# X-Position key opens the value field, which then takes the keys (P types into it and does not
# start playing); Ctrl+S there saves the change.
#   EditValueField_test.sh TARVEX CONTENT_DIR
set -euo pipefail
tarvex=$1
content=$2
source "$(dirname "$0")/XTest.sh"
require_tools xvfb-run xdotool python3
under_xvfb 2000x1200 "$0" "$@"
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; rm -rf "$work"' EXIT
cp -r "$content" "$work/data"
socket="$work/control.sock"
"$tarvex" --edit --at 25 --data "$work/data/" --control "$socket" --print-console >"$work/out.txt" 2>&1 &
pid=$!

# One line to the control socket, its answer printed.
ask() { "$(dirname "$0")/../../scripts/control-ask" "$socket" "$1"; }
expect() {  # what, answer, wanted prefix
  case "$2" in "$3"*) echo "ok: $1: $2" ;; *) echo "FAILED: $1: '$2', not '$3...'"; tail -20 "$work/out.txt"; exit 1 ;; esac
}

window=""
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --name '^Tarvex' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && [ "$(xdotool getwindowname "$window")" != Tarvex ] && [ -S "$socket" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "FAILED: no edit window appeared"; cat "$work/out.txt"; exit 1; }
# The layout below is the overlay's at 1280x752 (as scripts/edit-keys-xvfb has it).
xdotool windowsize --sync "$window" 1280 752
sleep 3

expect "an unsaved change through the socket" "$(ask 'retime "pklogo" 0 19.1')" "ok retime 0 19.1"
expect "one effect unsaved" "$(ask state)" "ok time 25.000 paused unsaved 1"

# The tracks panel: the right 45 % of the window below the status line; the first track's box
# under the panel's heading and the track's name line; the middle key at about its middle.
read -r x y < <(awk 'BEGIN {
  left = 1280 * 0.55 + 8; width = 1280 * 0.45 - 16 - 14;
  top = 30 + 8 + 13 + 4 + 13 + 4;
  printf "%d %d\n", left + width * 250.434814 / 500, top + 2 + 42 * 0.5 }')
xdotool mousemove --window "$window" "$x" "$y" click --repeat 2 --delay 80 1
sleep 1
# The field has the keys now: P is typed into it, the time does not start running.
xdotool key p
sleep 0.5
expect "the value field took the P" "$(ask state)" "ok time 25.000 paused"
xdotool key ctrl+s
sleep 1
expect "Ctrl+S in the value field saved" "$(ask state)" "ok time 25.000 paused unsaved 0"
grep -q "^end 191$" <("$(dirname "$tarvex")/datdump" "$work/data/pklogo.dat") \
  || { echo "FAILED: pklogo.dat does not hold the retime"; exit 1; }
echo "ok: pklogo.dat holds the saved retime"
xdotool key Escape
expect "quit" "$(ask quit)" "ok quit"
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
pid=""
