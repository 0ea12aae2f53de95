#!/bin/sh
# Scene data stays out of the game's headers: none of them, nor the registry
# they declare their fields with, may pull in the JSON library (only its
# forward declarations). Preprocesses each header alone and reads the include
# tree the compiler prints.
set -u
cxx=$1
src=$2
status=0
checked=0
for header in "$src"/engine/registry.h "$src"/state/*.h "$src"/play/*.h "$src"/tasks/*.h "$src"/menus/*.h \
              "$src"/bridge/*.h; do
  if ! tree=$("$cxx" -std=c++20 -I"$src" -x c++ -E -H -o /dev/null "$header" 2>&1); then
    echo "FAIL: ${header#"$src"/} does not preprocess on its own:"; echo "$tree" | head -5
    status=1
  elif echo "$tree" | grep -q 'nlohmann/json\.hpp'; then
    echo "FAIL: ${header#"$src"/} includes nlohmann/json.hpp"
    status=1
  fi
  checked=$((checked + 1))
done
[ "$checked" -gt 1 ] || { echo "FAIL: no headers found under $src"; exit 1; }
[ "$status" -eq 0 ] && echo "$checked headers free of the JSON library"
exit $status
