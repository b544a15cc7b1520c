#!/usr/bin/env bash
# The new-production recipe of docs/PRODUCTION.md, followed step by step: a 30-second production of
# its own from the built assets, a hand-written production.txt and parameter texts made with
# datmake, played with tarvex --data and rendered with capture.
# Usage: NewProduction_test.sh TARVEX DATMAKE CAPTURE BUILT-CONTENT-DIR TIMELINE-TEXTS-DIR
set -u
tarvex="$(realpath "$1")" datmake="$(realpath "$2")" capture="$(realpath "$3")"
content="$(realpath "$4")" timeline="$(realpath "$5")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/myshow" && cd "$work/myshow" || exit 1

# 1. The pictures, models and music of the built content, without its parameter files and its
#    production file (written below: through a link it would overwrite the build's).
for f in "$content"/*; do
  case "$f" in *.dat | */production.txt) ;; *) ln -s "$f" . ;; esac
done

# 2. The production.
cat > production.txt <<'TEXT'
# A short production of our own: one scene, its camera, a character and a title.
module DO6DAZO.DMF
fade 25
end 30

effect "View" camera
effect "Ground" scenery mesh=strand fog=0.3
effect "Walker" character in-scene model=sc1-vy.md3 texture=vytextur.jpg position=-1.838387,-0.797436,0.740845 rotation=-90,0,0
effect "Title" picture picture=july.jpg mask=july_m.jpg
TEXT

# 3. A parameter file per effect: an existing effect's tracks of the same kind, renamed and retimed
#    (start and end in tenths of a second; the keys are relative to them).
retime() {
  sed -e "s/^effect .*/effect \"$2\"/" -e "s/^start .*/start $3/" -e "s/^end .*/end $4/" \
    "$timeline/$1.txt" > "$2.txt" && "$datmake" "$2.txt" "$2.dat"
}
retime "Camera 1 Szene 1" View 0 300 || fail "datmake View"
retime strand Ground 0 300 || fail "datmake Ground"
retime VY_szene1 Walker 0 300 || fail "datmake Walker"
retime "Text July 2002" Title 10 60 || fail "datmake Title"

# 4. Play it.
"$tarvex" --data "$PWD/" --no-dialog --window --quit-after 2 --print-console 2> play.err
status=$?
[ "$status" -eq 0 ] || { fail "tarvex exited $status"; cat play.err; }
grep -q '^Production from production.txt$' play.err || fail "the folder's production was not played"
if grep -q 'Unable to load' play.err; then fail "missing assets: $(grep 'Unable to load' play.err | head -3)"; fi

# 5. Render stills: the title at 3 s, the scene alone at 20 s.
"$capture" --data "$PWD/" --times 3,20 -o stills > capture.out 2>&1 || { fail "capture exited $?"; cat capture.out; }
for t in 003.000 020.000; do
  [ -s "stills/frame_$t.png" ] || fail "no still at $t s"
done
cmp -s stills/frame_003.000.png stills/frame_020.000.png && fail "the title does not show at 3 s"

# 6. The file's times are the program's: --at and --times are held to its end, capture's default
#    moments to those inside it, and the show ends at its end without --quit-after.
"$tarvex" --data "$PWD/" --edit --at 31 > at.out 2>&1
status=$?
[ "$status" -eq 2 ] || fail "--at past the end exited $status"
grep -qx 'tarvex: --at: 31 s is past the end of the production at 30 s' at.out || fail "--at: $(cat at.out)"
"$capture" --data "$PWD/" --times 31 -o late > late.out 2>&1 && fail "capture took a time past the end"
grep -q -- '--times: 31 s is past the end of the production at 30 s' late.out || fail "--times: $(cat late.out)"
"$capture" --data "$PWD/" -o defaults > defaults.out 2>&1 || { fail "capture's default times exited $?"; cat defaults.out; }
[ "$(ls defaults)" = "$(printf 'frame_005.000.png\nframe_025.000.png')" ] || fail "default stills: $(ls defaults | tr '\n' ' ')"
cp production.txt production.long
sed -e 's/^fade 25$/fade 1/' -e 's/^end 30$/end 2/' production.long > production.txt
timeout 60 "$tarvex" --data "$PWD/" --no-dialog --window --print-console 2> short.err
status=$?
[ "$status" -eq 0 ] || { fail "the 2-second production exited $status"; tail -3 short.err; }
mv production.long production.txt

[ "$failures" -eq 0 ] && echo "new production recipe: ok"
exit $((failures > 0))
