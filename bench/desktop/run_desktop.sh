#!/usr/bin/env bash
# The game in a window at 1280x720 on Xvfb with Mesa's software rasteriser,
# the process held to two CPUs: frame times while the autopilot plays level 1
# (median at most 16.7 ms for 60 fps, p99 under 25 ms) and the time from
# launch to the first presented frame (under 500 ms, median of 5 launches).
# bench/desktop/run_desktop.sh [ROADWORKS_BINARY]; FRAMES=N sets the run length.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/default/src/app/roadworks}
frames=${FRAMES:-900}
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server; Xvfb picks a free display and writes its number.
Xvfb -displayfd 1 -screen 0 1280x720x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "run_desktop: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
run() { taskset -c 0,1 "$bin" --mute --host none --data-dir "$work/data" "$@" 2>/dev/null || true; }

out=$(run --autoplay --level 1 --frames "$frames" --fps)
line=$(grep '^frames ' <<<"$out" || true)
[ -n "$line" ] || { echo "run_desktop: no frame summary from $bin"; echo "$out"; exit 1; }
echo "game play, autoplay level 1, 1280x720: $line"
median=$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$line")
p99=$(sed -E 's/.*p99 ([0-9.]+) ms.*/\1/' <<<"$line")

launches=()
for _ in 1 2 3 4 5; do
  l=$(run --autoplay --level 1 --frames 1 --fps | sed -nE 's/^launch to first frame ([0-9.]+) ms/\1/p')
  launches+=("${l:-99999}")
done
launch=$(printf '%s\n' "${launches[@]}" | sort -n | sed -n 3p)
echo "launch to first frame: ${launch} ms (median of ${launches[*]})"

status=0
awk -v m="$median" 'BEGIN { exit !(m <= 1000 / 60) }' || { echo "FAIL: median ${median} ms is under 60 fps"; status=1; }
awk -v p="$p99" 'BEGIN { exit !(p < 25) }' || { echo "FAIL: p99 ${p99} ms is not under 25 ms"; status=1; }
awk -v l="$launch" 'BEGIN { exit !(l < 500) }' || { echo "FAIL: launch ${launch} ms is not under 500 ms"; status=1; }
[ $status -eq 0 ] && echo "ok: 60 fps or more, p99 under 25 ms, first frame under 500 ms"
exit $status
