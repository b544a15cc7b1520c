#!/usr/bin/env bash
# demo_bench's messages, not its figures: a missing archive is named in one line (exit 1), and a short
# run prints no negative time (the load's pictures are decoded on worker threads, so its parts timed
# one by one may add up to more than the whole).
#   DemoBenchMessages_test.sh DEMO_BENCH
set -euo pipefail
bench=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
"$bench" /nonexistent/data.plk >"$out" 2>&1 || status=$?
[ "$status" = 1 ] || { echo "FAILED: a missing archive gave exit $status"; cat "$out"; exit 1; }
grep -qx "demo_bench: no archive at /nonexistent/data.plk: No such file or directory (make build makes the build's; or name one)" "$out" \
  || { echo "FAILED: a missing archive:"; cat "$out"; exit 1; }
echo "ok: a missing archive is named"
"$bench" --runs 1 --step 60 >"$out" 2>&1 || { echo "FAILED: a short run failed"; cat "$out"; exit 1; }
grep -q "^  rest " "$out" || { echo "FAILED: no rest line"; cat "$out"; exit 1; }
if grep -qE -- " -[0-9]" "$out"; then echo "FAILED: a negative figure:"; grep -E -- " -[0-9]" "$out"; exit 1; fi
echo "ok: no negative figure"
