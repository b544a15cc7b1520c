#!/usr/bin/env bash
# The archive tool end to end: create, then list / extract / check give back every file byte for
# byte, and bad input gives exit status 1 with one line on standard error.
# Usage: PlkRoundTrip_test.sh PATH-TO-PLK
set -u
plk="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

head -c 200000 /dev/urandom > noise.bin
printf 'hello world\n' > hello.txt
: > empty.dat
seq 1 20000 > numbers.txt
mkdir sub && printf 'other' > sub/HELLO.TXT
printf 'name with spaces' > 'with space.txt'

"$plk" create out.plk noise.bin hello.txt empty.dat numbers.txt 'with space.txt' sub/HELLO.TXT 2> create.err \
  || fail "create exited $?"
grep -q 'duplicate member name HELLO.TXT' create.err || fail "no duplicate warning"

"$plk" list out.plk > list.out || fail "list exited $?"
[ "$(wc -l < list.out)" -eq 7 ] || fail "list printed $(wc -l < list.out) lines"
[ "$(head -n 1 list.out)" = "$(printf 'name\tstored bytes\tinflated bytes')" ] || fail "list header: $(head -n 1 list.out)"
grep -qP '^hello\.txt\t\d+\t12$' list.out || fail "list line for hello.txt: $(grep hello list.out)"
grep -qP '^empty\.dat\t\d+\t0$' list.out || fail "list line for empty.dat"

for f in noise.bin hello.txt empty.dat numbers.txt 'with space.txt'; do
  "$plk" extract out.plk "$f" -o extracted || fail "extract $f exited $?"
  cmp -s "$f" extracted || fail "extract $f -o differs"
  "$plk" extract out.plk "$f" -o - | cmp -s "$f" - || fail "extract $f -o - (standard output) differs"
done
# Without -o the member lands in a file of its name in the working directory, as with other archivers.
mkdir unpacked
(cd unpacked && "$plk" extract ../out.plk numbers.txt > stdout.out) || fail "extract to the working directory exited $?"
cmp -s numbers.txt unpacked/numbers.txt || fail "extract without -o did not write numbers.txt"
[ ! -s unpacked/stdout.out ] || fail "extract without -o wrote to standard output"
"$plk" extract out.plk HELLO.TXT -o - | cmp -s hello.txt - || fail "duplicate lookup did not find the first"
"$plk" check out.plk > /dev/null || fail "check of a good archive exited $?"

expect_bad() {  # expect_bad DESCRIPTION COMMAND...: exit 1 and exactly one line on stderr
  local what="$1"; shift
  "$@" > /dev/null 2> bad.err
  local status=$?
  [ "$status" -eq 1 ] || fail "$what: exit $status"
  [ "$(wc -l < bad.err)" -eq 1 ] || fail "$what: stderr has $(wc -l < bad.err) lines"
}
printf 'PLK002.1 not quite an archive' > notarchive.plk
expect_bad "not an archive (list)" "$plk" list notarchive.plk
expect_bad "not an archive (extract)" "$plk" extract notarchive.plk hello.txt
expect_bad "not an archive (check)" "$plk" check notarchive.plk
expect_bad "missing archive" "$plk" list missing.plk
expect_bad "missing member" "$plk" extract out.plk absent.txt
# No file system holds such a name, so it is refused before any reading.
expect_bad "name over 255 bytes" "$plk" create long.plk "sub/$(printf 'n%.0s' $(seq 1 256))"

# One flipped byte inside the first member's stream: check names it and exits 1.
cp out.plk damaged.plk
directory_size=$(od -An -t d4 -j 12 -N 4 out.plk | tr -d ' ')
offset=$((16 + directory_size + 1000))
byte=$(od -An -t u1 -j "$offset" -N 1 out.plk | tr -d ' ')
printf "\\x$(printf %02x $((byte ^ 255)))" | dd of=damaged.plk bs=1 seek="$offset" conv=notrunc status=none
"$plk" check damaged.plk > check.out 2> check.err
[ $? -eq 1 ] || fail "check of a damaged archive did not exit 1"
grep -q '^plk: damaged.plk: noise.bin: damaged' check.err || fail "check did not name the damaged member"
[ "$(wc -l < check.err)" -eq 1 ] || fail "check reported more than the damaged member: $(cat check.err)"
grep -q '^6 members checked, 1 damaged$' check.out || fail "check summary: $(cat check.out)"

"$plk" > /dev/null 2>&1; [ $? -eq 2 ] || fail "no arguments did not exit 2"

passed=$([ $failures -eq 0 ] && echo 1 || echo 0)
echo "$passed passed, $((1 - passed)) failed"
exit $failures
