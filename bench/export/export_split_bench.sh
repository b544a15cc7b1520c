#!/usr/bin/env bash
# export_split_bench: one export of a range against the same range as N parts run side by side
# (capture --part K/N, one process each) plus the join (capture --join), on this machine. Reports
# the wall times, their ratio, the share of the parts' time spent in the run-up before their first
# frame, and the join's cost.
#
#   export_split_bench [CAPTURE [ARCHIVE]]    (built as build/bin/export_split_bench)
#   EXPORT_SPLIT_FROM, EXPORT_SPLIT_TO, EXPORT_SPLIT_PARTS, EXPORT_SPLIT_SIZE change the run.
set -euo pipefail

capture=${1:-@CAPTURE@}
archive=${2:-@ARCHIVE@}
from=${EXPORT_SPLIT_FROM:-40}
to=${EXPORT_SPLIT_TO:-60}
parts=${EXPORT_SPLIT_PARTS:-2}
size=${EXPORT_SPLIT_SIZE:-640x384}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
options=(--archive "$archive" --size "$size" --fps 60 --from "$from" --to "$to")
now() { date +%s.%N; }

start=$(now)
"$capture" "${options[@]}" --video "$folder/one.mp4" >/dev/null 2>"$folder/one.txt"
one=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }')

start=$(now)
for ((k = 1; k <= parts; k++)); do
  "$capture" "${options[@]}" --video "$folder/part$k.mkv" --part "$k/$parts" >/dev/null 2>"$folder/part$k.txt" &
done
wait
rendered=$(now)
files=()
for ((k = 1; k <= parts; k++)); do files+=("$folder/part$k.mkv"); done
"$capture" --archive "$archive" --join "$folder/joined.mp4" "${files[@]}" >/dev/null 2>"$folder/join.txt"
done_=$(now)
split=$(awk -v a="$start" -v b="$done_" 'BEGIN { printf "%.2f", b - a }')
join=$(awk -v a="$rendered" -v b="$done_" 'BEGIN { printf "%.2f", b - a }')

# Each part reports "N frames in S s (...; T s in all with loading and run-up)": T - S is its
# loading and run-up, summed over the parts against their whole time.
runup=$(cat "$folder"/part*.txt | sed -nE 's/.* frames in ([0-9.]+) s .*; ([0-9.]+) s in all.*/\1 \2/p' |
        awk '{ frames += $1; all += $2 } END { printf "%.1f", (all > 0 ? 100 * (all - frames) / all : 0) }')
printf 'range %s-%s s at %s, 60 fps, H.264/AAC, %d parts on %d cores\n' "$from" "$to" "$size" "$parts" "$(nproc)"
printf '%-28s %8s s\n' "one export" "$one" "$parts parts side by side + join" "$split" "of which the join" "$join"
printf '%-28s %8s\n' "ratio one / split" "$(awk -v a="$one" -v b="$split" 'BEGIN { printf "%.2f", a / b }')"
printf '%-28s %7s %%\n' "loading and run-up share" "$runup"
