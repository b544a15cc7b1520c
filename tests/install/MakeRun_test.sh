#!/usr/bin/env bash
# `make run ARGS=...` starts the demo from the project's folder, so the README's edit-mode command
# works through it (its --data and --timeline paths are relative to the project), and without
# ARGS the demo finds the build's archive. The build itself is taken as done (make -o build).
#   MakeRun_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
command -v make >/dev/null || { echo "skipped: make is not installed"; exit 77; }
relative=$(realpath --relative-to="$source" "$build")
case "$relative" in ../*) relative=$build ;; esac  # a build outside the project: an absolute path
out=$(mktemp)
trap 'rm -f "$out"' EXIT

run() {
  local what=$1 args=$2
  if ! make -s -C "$source" -o build run BUILD="$relative" ARGS="$args" >"$out" 2>&1; then
    echo "FAILED: $what: make run ARGS=\"$args\"" >&2
    cat "$out" >&2
    return 1
  fi
  echo "ok: $what"
}
run "the README's edit-mode command" \
  "--edit --data $relative/content/ --timeline content/timeline --at 10 --quit-after 10 --print-console"
grep -q "Edit mode, paused at 10.00 s" "$out" || { echo "FAILED: edit mode did not start" >&2; cat "$out" >&2; exit 1; }
run "the archive of the build" "--no-dialog --window --quit-after 0.3"
