#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the screenshots of the Tiltor window and its dialogs, in English and German,
# under a virtual X display (with the openbox window manager when it is installed, so
# that windows carry their frames), and writes them to docs/screenshots/.
#   scripts/screenshots-tiltor.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
out="$root/docs/screenshots"
mkdir -p "$out"
cmake --build "$build" --target tiltor_screenshots
for lang in en de; do
  xvfb-run -a -s "-screen 0 1400x1000x24" sh -c '
    if command -v openbox >/dev/null 2>&1; then openbox & wm=$!; sleep 1; fi
    "$0" "$1" "$2" "$3" "$4"; status=$?
    if [ -n "${wm:-}" ]; then kill "$wm"; fi
    exit $status' "$build/bin/tiltor_screenshots" "$out" "$root/resources/tiltor/facade.jpg" "$lang" \
    "$root/tests/data/tiltor/canon-ixus-400.jpg"
done
echo "Screenshots written to $out"
