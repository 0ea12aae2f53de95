#!/bin/sh
# The autopilot plays the whole game through the program, twice from the same
# data folder; the output, the saved progress and the host texts are checked.
set -eu
roadworks=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$roadworks" --headless --autoplay --data-dir "$dir/data" --host-log "$dir/host1.log" >"$dir/out1" 2>"$dir/err1" \
  || { cat "$dir/out1" "$dir/err1" >&2; fail "first run did not win every level"; }
for n in 1 2 3 4 5 6; do
  grep -q "^level $n: won in [0-9.]* s$" "$dir/out1" || fail "no win line for level $n"
  # Each level is a drive of 40 to 120 s of game time for the autopilot.
  s=$(sed -n "s/^level $n: won in \([0-9.]*\) s$/\1/p" "$dir/out1")
  awk -v s="$s" 'BEGIN { exit !(s >= 40 && s <= 120) }' || fail "level $n took $s s, not 40 to 120"
done
grep -q "^autoplay: 6 of 6 levels won, " "$dir/out1" || fail "summary line"
[ "$("$roadworks" progress --data-dir "$dir/data")" = "$(printf 'Level: 6\nCoins: 0')" ] || fail "saved progress"

expected="LoadMainSence ClickPlayBtn ClickPlayLevel"
for n in 1 2 3 4 5; do expected="$expected Load5 OpenEnableStar ClickNextLevel"; done
expected="$expected Load5 OpenEnableStar ClickMainMenu LoadMainSence"
[ "$(tr '\n' ' ' <"$dir/host1.log" | sed 's/ $//')" = "$expected" ] || { cat "$dir/host1.log" >&2; fail "host texts"; }

# Same build, same folder state: the same output but for the real-time figures.
cp -r "$dir/data" "$dir/data2"
"$roadworks" --headless --autoplay --data-dir "$dir/data" >"$dir/out2" 2>/dev/null || fail "second run"
"$roadworks" --headless --autoplay --data-dir "$dir/data2" >"$dir/out3" 2>/dev/null || fail "third run"
strip() { sed 's/ in [0-9.]* s ([0-9]*× real time)$//' "$1"; }
[ "$(strip "$dir/out2")" = "$(strip "$dir/out3")" ] || fail "runs from the same state differ"

# One level alone, as level selection would start it.
"$roadworks" --headless --autoplay --level 3 --data-dir "$dir/data" --host-log "$dir/host4.log" >"$dir/out4" 2>/dev/null \
  || fail "--level 3"
grep -q "^level 3: won in" "$dir/out4" || fail "--level 3 line"
grep -q "^autoplay: 1 of 1 levels won" "$dir/out4" || fail "--level 3 summary"
# Its outcome plays to the end, stars reported, as in the full run.
[ "$(tr '\n' ' ' <"$dir/host4.log")" = "Load5 OpenEnableStar " ] || { cat "$dir/host4.log" >&2; fail "--level 3 host texts"; }

# Cut short by --frames before any outcome: said so, and nothing was lost.
"$roadworks" --headless --autoplay --level 2 --frames 60 --data-dir "$dir/data" >"$dir/out5" 2>/dev/null \
  || fail "--frames before an outcome"
grep -q "^autoplay: stopped after 60 frames, before any outcome, " "$dir/out5" || fail "--frames summary"
echo "full autoplay: ok"
