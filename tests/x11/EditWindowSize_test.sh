#!/usr/bin/env bash
# Edit mode opens its window at the size its overlay needs where the screen has room (1280x800),
# smaller on a smaller screen, never below the design size; plain play keeps 640x384.
#   EditWindowSize_test.sh TARVEX ARCHIVE
set -euo pipefail
tarvex=$1
archive=$2
source "$(dirname "$0")/XTest.sh"
require_tools xvfb-run xdotool xwininfo
if [ "${EDITWINDOW_TEST_INNER:-}" != 1 ]; then
  export EDITWINDOW_TEST_INNER=1
  status=0
  for screen in "1920x1080 --edit 1280x800" "1024x768 --edit 960x704" "1920x1080 --window 640x384"; do
    read -r size mode expected <<<"$screen"
    xvfb-run -a -s "-screen 0 ${size}x24" bash "$0" "$@" "$mode" "$expected" || status=1
  done
  exit $status
fi
mode=$3
expected=$4
unset SDL_VIDEODRIVER  # the X server's own driver, not the offscreen one
"$tarvex" --no-dialog "$mode" --archive "$archive" --quit-after 60 >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
window=""
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --name '^Tarvex' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "FAILED: $mode: no window"; exit 1; }
seen=$(xwininfo -id "$window" | awk '/^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print w "x" h }')
screen=$(xwininfo -root | awk '/^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print w "x" h }')
[ "$seen" = "$expected" ] || { echo "FAILED: $mode on a $screen screen: the window is $seen, not $expected"; exit 1; }
echo "ok: $mode on a $screen screen: $seen"
