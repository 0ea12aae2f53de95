#!/bin/sh
# Replays each level's recorded run (made by the autopilot through the
# recorder, see scripts/record-runs) and expects it still to win its level.
set -u
roadworks=$1
recordings=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
count=0
for rec in "$recordings"/level*.rec; do
  [ -e "$rec" ] || { echo "FAIL: no recordings in $recordings (scripts/record-runs makes them)" >&2; exit 1; }
  count=$((count + 1))
  name=$(basename "$rec" .rec)
  level=$(sed -n 's/^level \([0-9]*\)$/\1/p' "$rec")
  "$roadworks" --headless --replay "$rec" --host none --data-dir "$dir/$name" >"$dir/out" 2>"$dir/err"
  status=$?
  summary=$(grep '^replay: ' "$dir/out")
  if [ $status -ne 0 ] || ! grep -q "^level $level: won in " "$dir/out"; then
    # Level, frame and outcome: the summary says how far it got and what happened.
    outcome=$(grep "^level $level: " "$dir/out" | sed "s/^level $level: //")
    frames=$(echo "$summary" | sed -n 's/.* \([0-9]*\) of [0-9]* frames$/\1/p')
    echo "FAIL: $name: level $level ${outcome:-had no outcome by frame ${frames:-?}, the recording's end} on replay" \
      "(exit $status): ${summary:-$(tail -1 "$dir/err")}" >&2
    case "$(cat "$dir/err")" in *"other scene data"*) echo "  the scenes changed since it was recorded: run scripts/record-runs" >&2 ;; esac
    failed=1
  else
    echo "$name: ${summary#replay: }"
  fi
done
[ $failed -eq 0 ] && echo "recorded runs: $count of $count still win their level"
exit $failed
