#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The correction program's part of the demo: the bundled picture of a building, shot
# from below with its camera tilted, is corrected headless into demo-output/tiltor.
set -euo pipefail

build=${1:-build}
bin=$(cd "$build/bin" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
sample="$root/resources/tiltor/facade.jpg"
out=$(pwd)/demo-output/tiltor
rm -rf "$out"
mkdir -p "$out"
settings="$out/Tiltor.ini"
: > "$settings"  # an empty settings file: every value at its default

echo "Tiltor: the sample picture and its metadata"
"$bin/tiltor-cli" --info "$sample" --settings "$settings"

echo "The picture was made with a rotation of 0.02 rad and a keystone of 0.15 at 28 mm."
echo "Correcting with: tiltor-cli $sample --out $out --types jpg,tif --settings $settings"
"$bin/tiltor-cli" "$sample" --out "$out" --types jpg,tif --settings "$settings" 2>/dev/null
echo
echo "The same as a JSON record:"
"$bin/tiltor-cli" "$sample" --out "$out" --types jpg --settings "$settings" --json 2>/dev/null
echo
echo "Written files:"
ls -l "$out"
