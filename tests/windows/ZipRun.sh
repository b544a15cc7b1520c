#!/usr/bin/env bash
# The zip as a viewer gets it: unpacked into an empty folder, tarvex.exe plays five seconds with the
# console of a normal run and exits 0; bad input gives one line on standard error and exit 1, as on
# Linux: a missing archive, a folder given as the archive, a damaged archive.
# Usage: ZipRun.sh ZIP WINE_RUN SCRATCH   (under Xvfb)
set -uo pipefail
ZIP=$1 WINE_RUN=$2 SCRATCH=$3
rm -rf "$SCRATCH" && mkdir -p "$SCRATCH/unpacked"
unzip -q "$ZIP" -d "$SCRATCH/unpacked" || exit 1
cd "$SCRATCH/unpacked"
status=0

"$WINE_RUN" tarvex.exe --no-dialog --window --quit-after 5 --print-console 2>"$SCRATCH/run.err"
code=$?
if [ $code -ne 0 ]; then echo "a normal run exited $code"; status=1; fi
# The console of a normal run: the display found, OpenGL started, the frame loop left at the end.
for line in "Initializing OpenGL for" "Display set to" "mainloop leave"; do
  grep -q "$line" "$SCRATCH/run.err" || { echo "the console has no line with '$line'"; status=1; }
done
sed 's/^/  | /' "$SCRATCH/run.err" | head -40

# check NAME EXPECTED_STATUS ARGS...: exactly one line on standard error and the status.
check() {
  local name=$1 expected=$2
  shift 2
  "$WINE_RUN" tarvex.exe --no-dialog --window --quit-after 1 "$@" >/dev/null 2>"$SCRATCH/$name.err"
  local code=$?
  local lines
  lines=$(grep -c . "$SCRATCH/$name.err")
  echo "$name: exit $code: $(head -n 1 "$SCRATCH/$name.err")"
  if [ $code -ne "$expected" ] || [ "$lines" -ne 1 ]; then
    echo "$name: expected exit $expected and one line, got exit $code and $lines lines"; cat "$SCRATCH/$name.err"; status=1
  fi
}
check missing-archive 1 --archive no-such-archive.plk
mkdir -p "$SCRATCH/unpacked/a-folder"
check folder-as-archive 1 --archive a-folder
head -c 1000 data.plk > damaged.plk
check damaged-archive 1 --archive damaged.plk
check bad-usage 2 --no-such-option
exit $status
