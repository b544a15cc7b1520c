#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` builds it into a temporary folder; it holds the programs, the
# archive and the manual pages; and its Depends names the package of every library the program opens
# at run time (those dpkg-shlibdeps cannot see), read from the platform layer, as this machine's
# package database owns them.
# Usage: Package_test.sh BUILD_DIR SOURCE_DIR
set -u
build="$(realpath "$1")"
source="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! (cd "$build" && cpack -G DEB -B "$work/out") > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
deb="$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n 1)"
[ -n "$deb" ] || { echo "FAIL: cpack made no .deb"; exit 1; }

contents="$(dpkg-deb -c "$deb")"
for path in usr/bin/tarvex usr/bin/capture usr/share/tarvex/data.plk usr/share/man/man1/tarvex.1 \
            usr/share/applications/tarvex.desktop usr/share/doc/tarvex/README.md usr/share/doc/tarvex/CONTROL.md; do
  grep -q " \./$path\$" <<< "$contents" || fail "the package does not hold $path"
done

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# The run-time library names as the program spells them (the platform layer's POSIX file).
libraries="$(grep -ho 'const char\* const k[A-Za-z]*LibraryFile = "[^"]*"' \
               "$source/src/platform/SystemPosix.cpp" | grep -o '"[^"]*"' | tr -d '"')"
[ "$(wc -w <<< "$libraries")" -ge 3 ] || fail "found only these run-time libraries in the headers: $libraries"
for library in $libraries; do
  path="$(ldconfig -p | awk -v name="$library" '$1 == name && /x86-64/ { print $NF; exit }')"
  [ -n "$path" ] || { fail "$library is not installed here, so its package cannot be looked up"; continue; }
  owner="$(dpkg -S "$(realpath "$path")" 2>/dev/null | head -n 1 | cut -d: -f1)"
  [ -n "$owner" ] || { fail "no package owns $(realpath "$path")"; continue; }
  # A whole entry of the list, with or without a version, and not one of alternatives: another
  # package in its place would not bring the library.
  grep -Eq "(^|, *)$owner( \([^)]*\))?(,|\$)" <<< "$depends" || fail "Depends does not name $owner (for $library)"
done

# Each package once: dpkg-shlibdeps adds, with a version, what a program links, and the hand-written
# list must not name it again.
repeated="$(tr ',' '\n' <<< "$depends" | sed -E 's/^ *//; s/ *\(.*//' | sort | uniq -d)"
[ -z "$repeated" ] || fail "Depends names $(echo $repeated) more than once"

[ "$failures" -eq 0 ] && echo "package test passed"
[ "$failures" -eq 0 ]
