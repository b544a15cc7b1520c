#!/usr/bin/env bash
# scripts/check-includes against small trees written here: a sound one passes, and each fault
# fails with its own line. Usage: IncludeCheck_test.sh PYTHON CHECK
set -euo pipefail
PYTHON=$1
CHECK=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

# tree NAME FILE=INCLUDES...: a src/ folder in which FILE (unit/Name.ext) includes each of INCLUDES
# (comma-separated, "" for none).
tree() {
  local root="$WORK/$1/src" entry file includes include
  shift
  for entry in "$@"; do
    file=${entry%%=*}
    includes=${entry#*=}
    mkdir -p "$root/$(dirname "$file")"
    : >"$root/$file"
    IFS=, read -ra list <<<"$includes"
    for include in "${list[@]}"; do echo "#include \"$include\"" >>"$root/$file"; done
  done
  echo "$root"
}

# expect NAME STATUS LINE ROOT: the check exits with STATUS and prints LINE.
expect() {
  local name=$1 status=$2 line=$3 root=$4 out got=0
  out=$("$PYTHON" "$CHECK" "$root" 2>&1) || got=$?
  if [ "$got" -ne "$status" ] || ! grep -qxF -- "$line" <<<"$out"; then
    echo "FAIL $name: exit $got (wanted $status), wanted the line: $line"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

SOUND=(common/Stream.h= common/Stream.cpp=common/Stream.h timeline/Track.h=common/Stream.h
       engine/Console.h= engine/Console.cpp=engine/Console.h,platform/System.h platform/System.h=common/Stream.h
       effects/Effect.h=timeline/Track.h,engine/Console.h shell/Main.cpp=effects/Effect.h,Local.h shell/Local.h=)
expect "a tree that keeps its layers passes" 0 "include check: passed" "$(tree sound "${SOUND[@]}")"
expect "the units and what they include are listed" 0 "effects -> engine timeline" "$(tree listed "${SOUND[@]}")"

expect "an upward include fails" 1 \
  "FAIL engine includes effects, which is not below it: engine/Console -> effects/Effect" \
  "$(tree upward "${SOUND[@]}" engine/Console.cpp=engine/Console.h,effects/Effect.h)"
expect "a sideways include fails" 1 \
  "FAIL music includes effects, which is not below it: music/Mixer -> effects/Effect" \
  "$(tree sideways "${SOUND[@]}" music/Mixer.cpp=effects/Effect.h)"
expect "an include of a tool's header from src fails" 1 \
  "FAIL common includes above src: tools/common/Tool.h, which is not below it: common/Stream -> ../tools/common/Tool.h" \
  "$(tree tool "${SOUND[@]}" common/Stream.cpp=common/Stream.h,tools/common/Tool.h)"
expect "a circle between units fails" 1 "FAIL unit circle: common -> timeline -> common" \
  "$(tree unitcircle "${SOUND[@]}" common/Stream.cpp=common/Stream.h,timeline/Track.h)"
# The two headers include nothing of each other: the circle is made through the sources, as a
# header and its source count as one.
expect "a circle between files through their sources fails" 1 \
  "FAIL file circle: engine/A -> engine/B -> engine/A" \
  "$(tree filecircle "${SOUND[@]}" engine/A.h= engine/A.cpp=engine/A.h,engine/B.h engine/B.h= engine/B.cpp=engine/B.h,engine/A.h)"
expect "a folder with no place in the layers fails" 1 "FAIL unit not in the layer table: editor" \
  "$(tree newunit "${SOUND[@]}" editor/Overlay.cpp=common/Stream.h)"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
