#!/usr/bin/env bash
# A timed run of edit mode: the CPU time it uses in 10 s paused and idle, and in 10 s playing, from
# the process's own counters (/proc/PID/stat: user and system time), with the frame rate the
# caption shows while playing where there is a window system to read it from (under Xvfb).
#
#   bench/edit/edit_idle_cpu.sh [BUILD_DIR [TARVEX]]           (SDL_VIDEODRIVER as set, e.g. offscreen)
#   xvfb-run -a -s "-screen 0 1400x900x24" bench/edit/edit_idle_cpu.sh [BUILD_DIR [TARVEX]]
#
# TARVEX defaults to BUILD_DIR/bin/tarvex; give another to compare two builds side by side. Edit mode
# starts paused at 30 s on BUILD_DIR/content; a control socket tells when it is up and starts the
# play. Prints one line per phase: CPU seconds and percent of one core.
set -euo pipefail

build=$(realpath "${1:-build}")
tarvex=${2:-$build/bin/tarvex}
seconds=${EDIT_IDLE_SECONDS:-10}
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
socket="$work/control.sock"

SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$tarvex" --edit --at 30 --data "$build/content/" --control "$socket" \
  > "$work/out.txt" 2>&1 &
pid=$!

# One line to the socket, its answer printed.
ask() { "$(dirname "$0")/../../scripts/control-ask" "$socket" "$1" 5; }

for _ in $(seq 120); do
  [ -S "$socket" ] && ask state > /dev/null 2>&1 && break
  sleep 0.5
done
ask state > /dev/null || { echo "edit_idle_cpu: edit mode did not answer" >&2; cat "$work/out.txt" >&2; exit 1; }

# utime + stime in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
caption_fps() {
  [ -n "${DISPLAY:-}" ] || return 0
  local window
  window=$(xdotool search --all --pid "$pid" --name '^Tarvex - ' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && xdotool getwindowname "$window" | sed -E 's/^Tarvex - ([0-9.,]+) fps.*/\1/'
}
measure() {
  local label=$1 before after fps=""
  before=$(ticks)
  if [ "$label" = playing ] && [ -n "${DISPLAY:-}" ]; then
    for _ in $(seq "$seconds"); do sleep 1; fps="$fps $(caption_fps)"; done
  else
    sleep "$seconds"
  fi
  after=$(ticks)
  awk -v l="$label" -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v f="$fps" 'BEGIN {
    printf "%s: %.2f CPU seconds in %d s (%.1f %% of one core)%s\n", l, t / hz, s, 100 * t / hz / s,
           f == "" ? "" : ", caption fps each second:" f }'
}

echo "driver: ${SDL_VIDEODRIVER:-default}${DISPLAY:+ on $DISPLAY}, $tarvex"
sleep 2  # the first frames, the waveform worker
measure "paused, idle"
ask play > /dev/null
sleep 1
measure playing
ask pause > /dev/null
sleep 1
measure "paused again, idle"
ask quit > /dev/null || true
