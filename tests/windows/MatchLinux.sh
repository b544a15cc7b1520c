#!/usr/bin/env bash
# The Windows build against the Linux build of the same sources: capture.exe's pictures at the
# usual eight times are within one level on average in every channel of Linux capture's, and
# dmfplay.exe writes the song's WAV byte for byte as Linux dmfplay does.
# Usage: MatchLinux.sh LINUX_BUILD WINDOWS_BIN WINE_RUN SCRATCH   (under Xvfb)
set -euo pipefail
LINUX_BUILD=$1 WINDOWS_BIN=$2 WINE_RUN=$3 SCRATCH=$4
TIMES=5,25,60,95,120,150,190,220
rm -rf "$SCRATCH" && mkdir -p "$SCRATCH"
status=0

SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$LINUX_BUILD/bin/capture" --archive "$LINUX_BUILD/data.plk" --times $TIMES -o "$SCRATCH/linux" >/dev/null
SDL_AUDIODRIVER=dummy \
  "$WINE_RUN" "$WINDOWS_BIN/capture.exe" --archive "$LINUX_BUILD/data.plk" --times $TIMES -o "$SCRATCH/windows" >/dev/null
for linux in "$SCRATCH"/linux/frame_*.png; do
  name=$(basename "$linux")
  windows="$SCRATCH/windows/$name"
  if [ ! -f "$windows" ]; then echo "$name: missing from the Windows capture"; status=1; continue; fi
  # The mean absolute difference of each channel, in levels of 0..255.
  means=$(convert "$linux" "$windows" -compose difference -composite -separate \
            -format '%[fx:mean*255] ' info:)
  echo "$name: mean difference per channel (R G B) $means"
  for mean in $means; do
    if awk -v m="$mean" 'BEGIN { exit !(m > 1.0) }'; then echo "$name: differs by more than one level"; status=1; fi
  done
done
[ "$(ls "$SCRATCH"/linux/frame_*.png | wc -l)" -eq 8 ] || { echo "Linux capture did not write 8 pictures"; status=1; }

"$LINUX_BUILD/bin/dmfplay" "$LINUX_BUILD/content/DO6DAZO.DMF" --wav "$SCRATCH/linux.wav" >/dev/null
"$WINE_RUN" "$WINDOWS_BIN/dmfplay.exe" "$LINUX_BUILD/content/DO6DAZO.DMF" --wav "$SCRATCH/windows.wav" >/dev/null
if cmp "$SCRATCH/linux.wav" "$SCRATCH/windows.wav"; then
  echo "song: identical, $(stat -c %s "$SCRATCH/linux.wav") bytes"
else
  status=1
fi
exit $status
