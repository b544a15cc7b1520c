#!/usr/bin/env bash
# The zip as a viewer gets it: unpacked into an empty folder, tarvex.exe plays five seconds with the
# console of a normal run and exits 0; bad input (a missing archive, a folder given as the archive, a
# damaged archive, an unknown option) gives the same exit status and the same number of lines on
# standard error as Linux tarvex of the same sources.
# Usage: ZipRun.sh ZIP WINE_RUN LINUX_BUILD SCRATCH   (under Xvfb)
set -uo pipefail
ZIP=$1 WINE_RUN=$2 LINUX_BUILD=$3 SCRATCH=$4
rm -rf "$SCRATCH" && mkdir -p "$SCRATCH/unpacked"
unzip -q "$ZIP" -d "$SCRATCH/unpacked" || exit 1
# One folder named as the zip, holding everything.
folder=$(basename "$ZIP" .zip)
if [ "$(ls -A "$SCRATCH/unpacked")" != "$folder" ]; then
  echo "the zip unpacks into $(ls -A "$SCRATCH/unpacked" | tr '\n' ' '), not one folder $folder/"
  exit 1
fi
cd "$SCRATCH/unpacked/$folder"
status=0

"$WINE_RUN" tarvex.exe --no-dialog --window --quit-after 5 --print-console 2>"$SCRATCH/run.err"
code=$?
if [ $code -ne 0 ]; then echo "a normal run exited $code"; status=1; fi
# The console of a normal run: OpenGL started, the frame loop left at the end, the console closed.
for line in "Initializing OpenGL for" "mainloop leave" "Deleting console"; do
  grep -q "$line" "$SCRATCH/run.err" || { echo "the console has no line with '$line'"; status=1; }
done
sed 's/^/  | /' "$SCRATCH/run.err" | head -40

# check NAME ARGS...: Windows against Linux, both run in the unpacked folder.
check() {
  local name=$1
  shift
  "$WINE_RUN" tarvex.exe --no-dialog --window --quit-after 1 "$@" >/dev/null 2>"$SCRATCH/$name.err"
  local code=$?
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$LINUX_BUILD/bin/tarvex" --no-dialog --window --quit-after 1 "$@" >/dev/null 2>"$SCRATCH/$name.linux.err"
  local linuxCode=$?
  local lines linuxLines
  lines=$(grep -c . "$SCRATCH/$name.err")
  linuxLines=$(grep -c . "$SCRATCH/$name.linux.err")
  echo "$name: exit $code: $(head -n 1 "$SCRATCH/$name.err")"
  if [ $code -ne $linuxCode ] || [ "$lines" -ne "$linuxLines" ] || [ $code -eq 0 ]; then
    echo "$name: exit $code with $lines lines; Linux: exit $linuxCode with $linuxLines lines"
    cat "$SCRATCH/$name.err" "$SCRATCH/$name.linux.err"
    status=1
  fi
}
check missing-archive --archive no-such-archive.plk
mkdir -p "$SCRATCH/unpacked/$folder/a-folder"
check folder-as-archive --archive a-folder
head -c 1000 data.plk > damaged.plk
check damaged-archive --archive damaged.plk
check bad-usage --no-such-option
exit $status
