#!/bin/sh
# `cmake --install` into a fresh prefix: the program, its assets and the
# desktop files land where a Linux desktop looks for them, and the installed
# program plays level 1 from its own assets.
set -eu
cmake=$1
build=$2
id=io.github.roadworks.Roadworks
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$dir/prefix" >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; fail "install"; }
p=$dir/prefix
for f in bin/roadworks share/roadworks/assets/scenes/scenes.json \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/64x64/apps/$id.png share/icons/hicolor/128x128/apps/$id.png \
         share/icons/hicolor/256x256/apps/$id.png share/icons/hicolor/scalable/apps/$id.svg; do
  [ -f "$p/$f" ] || fail "not installed: $f"
done
[ -x "$p/bin/roadworks" ] || fail "bin/roadworks is not executable"
if [ -f "$build/java/roadworks-bridge.jar" ]; then
  [ -f "$p/share/roadworks/roadworks-bridge.jar" ] || fail "not installed: share/roadworks/roadworks-bridge.jar"
fi

env -u ROADWORKS_ASSETS "$p/bin/roadworks" --headless --autoplay --level 1 --host-log - --data-dir "$dir/data" \
  >"$dir/out" 2>"$dir/err" || { cat "$dir/out" "$dir/err" >&2; fail "the installed program did not win level 1"; }
grep -q "^level 1: won in [0-9.]* s$" "$dir/out" || { cat "$dir/out" >&2; fail "no win line for level 1"; }

# The scenes it played were the installed ones: without them it cannot start.
echo "{" >"$p/share/roadworks/assets/scenes/scenes.json"
if env -u ROADWORKS_ASSETS "$p/bin/roadworks" --headless --autoplay --level 1 --data-dir "$dir/data2" \
  >"$dir/out2" 2>&1; then
  fail "the installed program ran without its installed scenes"
fi
echo "install: complete"
