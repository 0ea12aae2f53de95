#!/bin/sh
# The program refuses outside inputs cleanly: bad command-line values, a data
# folder held by another game, leftovers of killed writes, an oversized
# preferences file, control characters in a save, an unwritable host log.
set -eu
roadworks=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
esc=$(printf '\033')
lines() { wc -l <"$1" | tr -d ' '; }

# An empty --data-dir would quietly be the default folder.
status=0; "$roadworks" --headless --autoplay --data-dir "" >"$dir/out" 2>"$dir/err" || status=$?
[ "$status" = 2 ] || fail "--data-dir \"\": exit $status"
grep -q -- "--data-dir needs a folder" "$dir/err" || fail "--data-dir \"\" reason"

# A level the game does not have: one line, exit 2, nothing played.
status=0; "$roadworks" --headless --autoplay --level 99 --data-dir "$dir/d1" >"$dir/out" 2>"$dir/err" || status=$?
[ "$status" = 2 ] || fail "--level 99: exit $status"
[ "$(cat "$dir/err")" = "roadworks: --level 99 is beyond the playable levels (1 to 6)" ] || fail "--level 99: $(cat "$dir/err")"
[ ! -s "$dir/out" ] || fail "--level 99 played"

# Another game holds the folder: this one says so in one line and exits 1;
# progress still reads, and a reset is refused.
mkdir -p "$dir/d2"
"$roadworks" progress --reset --data-dir "$dir/d2" >/dev/null 2>&1 || fail "first reset"
# The holder locks through its own descriptor 9 and then becomes `sleep`, so
# killing it releases the lock.
(exec 9>"$dir/d2/roadworks.lock"; flock 9; exec sleep 30) >/dev/null 2>&1 &
holder=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do
  flock -n "$dir/d2/roadworks.lock" true 2>/dev/null || break
  sleep 0.2
done
status=0; "$roadworks" --headless --autoplay --level 1 --data-dir "$dir/d2" >"$dir/out" 2>"$dir/err" || status=$?
[ "$status" = 1 ] || fail "second game: exit $status"
[ "$(cat "$dir/err")" = "roadworks: another game is running on $dir/d2" ] || fail "second game: $(cat "$dir/err")"
[ "$("$roadworks" progress --data-dir "$dir/d2")" = "$(printf 'Level: 1\nCoins: 0')" ] || fail "progress under the lock"
status=0; "$roadworks" progress --reset --data-dir "$dir/d2" >/dev/null 2>"$dir/err" || status=$?
[ "$status" = 1 ] || fail "reset under the lock: exit $status"
kill "$holder"; wait "$holder" 2>/dev/null || true

# Leftovers of writes killed mid-way go at the next start; others stay.
touch "$dir/d2/SavedGame.gd.tmp-Ab12Cd" "$dir/d2/preferences.json.tmp-000000" "$dir/d2/notes.tmp-Ab12Cd"
"$roadworks" --headless --autoplay --level 1 --host none --data-dir "$dir/d2" >/dev/null 2>&1 || fail "run after the lock"
[ ! -e "$dir/d2/SavedGame.gd.tmp-Ab12Cd" ] && [ ! -e "$dir/d2/preferences.json.tmp-000000" ] || fail "stale files kept"
[ -e "$dir/d2/notes.tmp-Ab12Cd" ] || fail "a file not ours was removed"

# A 1 GiB preferences file is set aside unread.
mkdir -p "$dir/d3"
truncate -s 1G "$dir/d3/preferences.json"
"$roadworks" --headless --autoplay --host none --data-dir "$dir/d3" >/dev/null 2>"$dir/err" || fail "run with 1 GiB preferences"
[ "$(stat -c %s "$dir/d3/preferences.json.bad")" = 1073741824 ] || fail "preferences not set aside"
grep -q "is larger than 64 KiB; moved it to" "$dir/err" || fail "no warning for the large preferences"

# A save whose class name holds escape sequences: the log and progress show them escaped.
mkdir -p "$dir/d4"
printf '\000\001\000\000\000\377\377\377\377\001\000\000\000\000\000\000\000\014\002\000\000\000\001L\005\001\000\000\000\010\033[2J\033[1m\002\000\000\000\005Level\005Coins\000\000\010\010\002\000\000\000\003\000\000\000\000\000\000\000\013' \
  >"$dir/d4/SavedGame.gd"
status=0; "$roadworks" progress --data-dir "$dir/d4" >"$dir/out" 2>"$dir/err" || status=$?
[ "$status" = 1 ] || fail "progress on the escape save: exit $status"
! grep -q "$esc" "$dir/err" || fail "raw escape in progress output"
grep -q 'holds a "\\x1b\[2J\\x1b\[1m"' "$dir/err" || fail "escaped class name: $(cat "$dir/err")"
"$roadworks" --headless --autoplay --level 1 --host none --data-dir "$dir/d4" >/dev/null 2>"$dir/err" || fail "run on the escape save"
! grep -q "$esc" "$dir/err" || fail "raw escape in the log"

# A host log that cannot be written: one warning, the game plays on.
"$roadworks" --headless --autoplay --level 1 --host-log /dev/full --data-dir "$dir/d5" >"$dir/out" 2>"$dir/err" \
  || fail "run with --host-log /dev/full"
[ "$(grep -c 'cannot write the host log /dev/full' "$dir/err")" = 1 ] || fail "host log error not reported once"
grep -q "^level 1: won in" "$dir/out" || fail "level 1 with /dev/full"
echo "outside inputs: ok"
