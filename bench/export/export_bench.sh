#!/usr/bin/env bash
# export_bench: a timed run of `capture --video` at 640x384, 1280x720 and 1920x1080 (H.264 and AAC,
# 60 fps, three seconds of the first scene), reporting the export's frames per second and where each
# frame's time goes: rendering, read-back, colour conversion and encoding (the last two on the
# encoder's thread, overlapping the next frame's rendering).
#
#   export_bench [CAPTURE [ARCHIVE]]      (built as build/bin/export_bench with both filled in)
set -euo pipefail

capture=${1:-@CAPTURE@}
archive=${2:-@ARCHIVE@}
from=${EXPORT_BENCH_FROM:-20}
to=${EXPORT_BENCH_TO:-23}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

printf '%-10s %9s %9s %11s %11s %12s %11s %13s\n' size "export/s" "x real" "render ms" "readback ms" "convert ms" "encode ms" "render-only/s"
for size in 640x384 1280x720 1920x1080; do
  "$capture" --archive "$archive" --video "$folder/bench.mp4" --size "$size" --fps 60 --from "$from" --to "$to" \
    >/dev/null 2>"$folder/report.txt"
  # "capture: N frames in S s (F frames/s, X x real time; ...)" and the per-frame line.
  summary=$(grep -m1 ' frames in ' "$folder/report.txt")
  split=$(grep -m1 'per frame:' "$folder/report.txt")
  fps=$(sed -E 's/.*\(([0-9.]+) frames\/s.*/\1/' <<<"$summary")
  realtime=$(sed -E 's/.*, ([0-9.]+)x real time.*/\1/' <<<"$summary")
  render=$(sed -E 's/.*rendering ([0-9.]+) ms.*/\1/' <<<"$split")
  readback=$(sed -E 's/.*read-back ([0-9.]+) ms.*/\1/' <<<"$split")
  convert=$(sed -E 's/.*colour conversion ([0-9.]+) ms.*/\1/' <<<"$split")
  encode=$(sed -E 's/.*encoding ([0-9.]+) ms.*/\1/' <<<"$split")
  renderonly=$(awk -v r="$render" 'BEGIN { printf "%.1f", (r > 0 ? 1000 / r : 0) }')
  printf '%-10s %9s %9s %11s %11s %12s %11s %13s\n' "$size" "$fps" "$realtime" "$render" "$readback" "$convert" "$encode" "$renderonly"
done
