#!/usr/bin/env bash
# Every example of every manual page, run as a reader would paste it: each page's examples in order,
# in an empty folder of their own, with the built programs on the PATH and the build's archive in
# place of the installed one (make install's /usr/local/share/tarvex/data.plk). A command that plays in real time until the production or the song
# ends (tarvex without --quit-after, dmfplay without --wav or --info) counts as working when it is
# still playing after a few seconds.
#   ManExamples_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$1"
source="$2"
archive="$build/data.plk"
[ -f "$archive" ] || { echo "FAIL: no $archive"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export PATH="$build/bin:$PATH"
failures=0
commands=0

# The example lines of one page: the no-fill block's lines and bold command lines, roff escapes undone.
examples() {
  awk '/^\.SH EXAMPLES/ { inside = 1; next } /^\.SH/ { inside = 0 }
       inside && /^\.nf/ { block = 1; next } inside && /^\.fi/ { block = 0; next }
       inside && block && !/^\./ { print; next }
       inside && /^\.B / { sub(/^\.B /, ""); print }' "$1" | sed -e 's/\\-/-/g' -e 's/\\&//g'
}

plays_until_the_end() {
  [[ "$1" =~ (^|[[:space:]])tarvex([[:space:]]|$) && ! "$1" =~ --quit-after ]] && return 0
  [[ "$1" =~ (^|[[:space:]])dmfplay[[:space:]] && ! "$1" =~ --wav && ! "$1" =~ --info ]] && return 0
  return 1
}

for page in "$source"/docs/man/*.1; do
  name="$(basename "$page" .1)"
  folder="$work/$name"
  mkdir -p "$folder"
  lines="$(examples "$page")"
  [ -n "$lines" ] || { echo "FAIL: $name.1 has no examples"; failures=$((failures + 1)); continue; }
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    command="${line//\/usr\/local\/share\/tarvex\/data.plk/$archive}"
    commands=$((commands + 1))
    if plays_until_the_end "$command"; then
      (cd "$folder" && timeout 4 bash -c "$command" > out.txt 2> err.txt < /dev/null)
      status=$?
      [ "$status" -eq 0 ] || [ "$status" -eq 124 ] && continue
    else
      (cd "$folder" && timeout 300 bash -c "$command" > out.txt 2> err.txt < /dev/null)
      status=$?
      [ "$status" -eq 0 ] && continue
    fi
    echo "FAIL: $name.1: '$line' exited $status: $(head -c 300 "$folder/err.txt")"
    failures=$((failures + 1))
  done <<< "$lines"
done

echo "$commands example commands run, $failures failed"
[ "$failures" -eq 0 ]
