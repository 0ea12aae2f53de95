#!/bin/sh
# The desktop entry and the AppStream metadata validate offline, and they name
# the same application, icon and program.
set -eu
data=$1
id=io.github.roadworks.Roadworks
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in appstreamcli desktop-file-validate; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/setup installs it)"
done

desktop-file-validate "$data/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$data/$id.metainfo.xml" || fail "AppStream metadata"

grep -qx "Icon=$id" "$data/$id.desktop" || fail "desktop entry icon"
grep -qx "Exec=roadworks" "$data/$id.desktop" || fail "desktop entry program"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$data/$id.metainfo.xml" || fail "launchable"
grep -q "<binary>roadworks</binary>" "$data/$id.metainfo.xml" || fail "provided binary"
echo "metadata: valid"
