#!/usr/bin/env bash
# The installed layout end to end: `cmake --install` into a temporary prefix puts every program,
# the archive, the manual pages, the desktop entry and the icon where the layout says; the installed
# demo plays two seconds headless from a folder that has nothing of the project in it (it must find
# its archive through the installed share/tarvex/); and every manual page renders without a warning.
# Usage: Install_test.sh BUILD_DIR
set -u
build="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "cmake --install"
fi

programs=(tarvex plk datdump datmake texdump md3dump dmfplay capture musicgen)
for program in "${programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing or not executable"
  [ -f "$prefix/share/man/man1/$program.1" ] || fail "share/man/man1/$program.1 is missing"
done
[ "$(ls "$prefix/share/man/man1" | wc -l)" -eq "${#programs[@]}" ] \
  || fail "share/man/man1 holds other pages than one per program: $(ls "$prefix/share/man/man1")"
cmp -s "$build/data.plk" "$prefix/share/tarvex/data.plk" || fail "share/tarvex/data.plk differs from the build's"
for doc in README.md CONTROL.md; do
  [ -s "$prefix/share/doc/tarvex/$doc" ] || fail "share/doc/tarvex/$doc is missing"
done

desktop="$prefix/share/applications/tarvex.desktop"
[ -f "$desktop" ] || fail "share/applications/tarvex.desktop is missing"
if ! desktop-file-validate "$desktop" > "$work/desktop.log" 2>&1; then
  cat "$work/desktop.log"
  fail "the desktop entry does not validate"
fi
icon="$prefix/share/icons/hicolor/128x128/apps/tarvex.png"
if [ ! -f "$icon" ]; then
  fail "the icon is missing"
elif ! file "$icon" | grep -q "PNG image data, 128 x 128"; then
  fail "the icon is not a 128 x 128 PNG: $(file "$icon")"
fi

# The installed demo, from a folder that holds nothing of the project.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  timeout 120 "$prefix/bin/tarvex" --no-dialog --window --quit-after 2 > "$work/run.out" 2> "$work/run.err")
status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/run.out" "$work/run.err"
  fail "the installed tarvex run from an unrelated folder exited $status"
fi

# An installed copy holds no loose files: plk unpacks the installed archive into a data folder,
# which edit mode then edits (every asset found there, and Ctrl+S has a folder to write to).
if ! "$prefix/bin/plk" extract "$prefix/share/tarvex/data.plk" --all -o "$work/data" > "$work/unpack.out" 2>&1; then
  cat "$work/unpack.out"
  fail "plk extract --all of the installed archive"
fi
(cd "$work/elsewhere" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  timeout 120 "$prefix/bin/tarvex" --edit --data "$work/data" --at 30 --quit-after 30 --print-console \
  > "$work/edit.out" 2> "$work/edit.err")
status=$?
if [ "$status" -ne 0 ] || ! grep -q "Edit mode, paused at 30.00 s" "$work/edit.err" ||
   grep -q "could not be loaded\|Unable to load" "$work/edit.err"; then
  tail -20 "$work/edit.err"
  fail "edit mode on the unpacked data folder (exit $status)"
fi

# Every page through man and through groff with all warnings on: no line on standard error.
for page in "$prefix"/share/man/man1/*.1; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" > "$work/page.txt" 2> "$work/man.err"
  if [ -s "$work/man.err" ] || ! grep -q "^NAME" "$work/page.txt"; then
    cat "$work/man.err"
    fail "man -l $(basename "$page") warns or renders no NAME section"
  fi
  for section in SYNOPSIS OPTIONS "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^$section" "$work/page.txt" || fail "$(basename "$page") has no $section section"
  done
  groff -ww -man -Tutf8 -z "$page" 2> "$work/groff.err"
  if [ -s "$work/groff.err" ]; then
    cat "$work/groff.err"
    fail "groff -ww warns on $(basename "$page")"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install layout, installed run and manual pages: all good"
