#!/usr/bin/env bash
# The game in a window at 1280x720 on Xvfb with Mesa's software rasteriser,
# the process held to two CPUs. For each playable level, the frame times
# while the autopilot plays it (median at most 10 ms, p99 at most 16.7 ms: no
# dropped frame at 60 Hz), in rounds: each round plays every level once, so
# that a burst of someone else's work on a shared machine lands in one round
# of one level rather than in all of a level's frames. A level's figures are
# the median of its rounds' medians and the median of their p99s, each round's
# shown beside them. Then a run of the same frames with the renderer's passes
# timed one by one (each pass waits for the rasteriser, so that run is
# slower; its split says where the time goes, with each pass's draws,
# triangles, state changes, uploads and pixels, and the opaque pass's pixels
# and fragment shader runs by shape). Last, the time from launch to the first
# presented frame (under 500 ms, median of 5).
# bench/desktop/run_desktop.sh [ROADWORKS_BINARY]; FRAMES=N sets each run's
# length, ROUNDS=N the rounds (3), LEVELS="1 3" the levels played,
# RENDER_SCALE=75 the render scale (unset or 0: Auto, the game's default),
# CPUS=a,b the two CPUs (by default the two least busy over a second, since on
# a shared machine others' work on a fixed pair would be timed too).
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
mkdir -p "$work/data"
if [ -n "${RENDER_SCALE:-}" ]; then printf '{"RenderScale": %d}\n' "$RENDER_SCALE" >"$work/data/preferences.json"; fi
scale_label=Auto
if [ -n "${RENDER_SCALE:-}" ] && [ "$RENDER_SCALE" != 0 ]; then scale_label="$RENDER_SCALE %"; fi
least_busy_cpus() {
  python3 - <<'PY'
import os, time
def snap():
    out = {}
    for line in open('/proc/stat'):
        f = line.split()
        if f[0].startswith('cpu') and f[0][3:].isdigit():
            v = list(map(int, f[1:]))
            out[int(f[0][3:])] = (sum(v), v[3] + v[4])
    return out
allowed = os.sched_getaffinity(0)
a = snap(); time.sleep(1); b = snap()
busy = sorted((1 - (b[c][1] - a[c][1]) / max(1, b[c][0] - a[c][0]), c) for c in a if c in allowed)
print(','.join(str(c) for _, c in sorted(busy)[:2]))
PY
}
cpus=${CPUS:-$(least_busy_cpus)}
run() { taskset -c "$cpus" "$bin" --mute --host none --data-dir "$work/data" "$@" 2>/dev/null || true; }

levels=${LEVELS:-$(seq 1 6)}
rounds=${ROUNDS:-3}
echo "machine load: $(uptime | sed -E 's/.*load average: //'); CPUs $cpus; render scale $scale_label; $rounds rounds"
declare -A medians p99s drawn_at
for round in $(seq "$rounds"); do
  for level in $levels; do
    out=$(run --autoplay --level "$level" --frames "$frames" --fps)
    line=$(grep '^frames ' <<<"$out" || true)
    [ -n "$line" ] || { echo "run_desktop: no frame summary from $bin for level $level"; echo "$out"; exit 1; }
    medians[$level]+="$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$line") "
    p99s[$level]+="$(sed -E 's/.*p99 ([0-9.]+) ms.*/\1/' <<<"$line") "
    drawn_at[$level]=$(sed -nE 's/.*render scale ([0-9]+) %.*/\1/p' <<<"$line")
  done
done
# The middle of a list of numbers (the mean of the middle two for an even count).
median_of() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
status=0
for level in $levels; do
  median=$(median_of "${medians[$level]}")
  p99=$(median_of "${p99s[$level]}")
  split=$(ROADWORKS_PASS_TIMING=1 run --autoplay --level "$level" --frames "$frames" --fps |
          sed -nE 's/^render passes: //p')
  verdict=ok
  awk -v m="$median" -v p="$p99" 'BEGIN { exit !(m <= 10 && p <= 1000 / 60) }' || { verdict=FAIL; status=1; }
  echo "level $level (drawn at ${drawn_at[$level]:-?} %): median ${median} ms (rounds: ${medians[$level]% }), p99 ${p99} ms (rounds: ${p99s[$level]% }), $verdict; passes (timed run, medians): ${split:-none}"
done

launches=()
for _ in 1 2 3 4 5; do
  l=$(run --autoplay --level 1 --frames 1 --fps | sed -nE 's/^launch to first frame ([0-9.]+) ms/\1/p')
  launches+=("${l:-99999}")
done
launch=$(printf '%s\n' "${launches[@]}" | sort -n | sed -n 3p)
echo "launch to first frame: ${launch} ms (median of ${launches[*]})"
awk -v l="$launch" 'BEGIN { exit !(l < 500) }' || { echo "FAIL: launch ${launch} ms is not under 500 ms"; status=1; }
[ $status -eq 0 ] && echo "ok: every level's median at most 10 ms and p99 at most 16.7 ms, first frame under 500 ms"
exit $status
