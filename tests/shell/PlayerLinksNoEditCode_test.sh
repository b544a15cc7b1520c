#!/usr/bin/env bash
# The player-only build links no edit code: tarvex-player holds none of edit mode's classes (the
# session, its frame hooks, the overlay, the control socket, the waveform worker, the edit model) while tarvex holds
# them all, and the player refuses --edit as bad usage.
# Usage: PlayerLinksNoEditCode_test.sh PATH-TO-TARVEX PATH-TO-TARVEX-PLAYER
set -u
tarvex="$1"
player="$2"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

classes='TEditSession|TEditHooks|TEditOverlay|TControlServer|TSongPeaks|TTimelineEdit'
full=$(nm -C "$tarvex" | grep -oE "($classes)::" | sort -u | wc -l)
[ "$full" -eq 6 ] || fail "tarvex holds $full of the 6 edit classes: the check would not see them"
found=$(nm -C "$player" | grep -oE "($classes)::" | sort -u)
[ -z "$found" ] || fail "tarvex-player links edit code: $(echo $found)"

"$player" --help > help.out 2>&1 || fail "tarvex-player --help failed"
"$player" --edit > edit.out 2> edit.err
status=$?
[ "$status" -eq 2 ] || fail "tarvex-player --edit exits with $status, not 2"
grep -q "edit mode (--edit) is not in it" edit.err || fail "tarvex-player --edit says: $(cat edit.err)"
rm -f help.out edit.out edit.err

[ "$failures" -eq 0 ] && echo "tarvex-player links no edit code"
exit "$failures"
