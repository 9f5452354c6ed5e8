#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tiltor-cli --no-refine gives the line estimation's correction exactly as the program gave
# it before the refinement existed: the same rotation and keystone to the last bit and the
# same corrected picture, byte for byte. The figures below were recorded with that program
# on the sample photograph, with three different settings. Without the option the record
# carries both estimates, the line estimation's unchanged.
set -uo pipefail

bin=$1
picture=$2
cli=$bin/tiltor-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The 27 lines of a settings file with the defaults; arguments LINE=VALUE replace lines.
settings() {
  local -a v=(30 59 11 10 1 1 1 0 3 0 0 100 1 1 1 1.3 1.5 0.6 0.5 1 0 0 28 "_Tiltor" 0 1 0)
  local pair
  for pair in "$@"; do v[$((${pair%%=*} - 1))]=${pair#*=}; done
  local i
  for i in "${!v[@]}"; do printf '%s\tvalue %d\n' "${v[$i]}" $((i + 1)); done
}

# name  settings-changes  rotation  keystone  md5-of-the-bitmap
cases=(
  "plain|-|0.027759692023774506|0.14290000000000003|3960520478872f4d328c2bc023f00831"
  "no-rotation|20=0|0|0.10079600000000002|68aca095958707eb21ff4ccf5589f875"
  "horizontal-50mm|27=1 23=50|0.027764891702298098|0.14290000000000003|77a5cff5d8e65cabec2835a226d96d17"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name changes rotation keystone md5 <<<"$entry"
  [ "$changes" = "-" ] && changes=""
  # shellcheck disable=SC2086
  settings $changes > "$work/$name.ini"
  estimate="\"lineEstimate\":{\"rotation\":$rotation,\"keystone\":$keystone}"

  out=$("$cli" --json --no-refine --types bmp --settings "$work/$name.ini" --out "$work/plain-$name" "$picture" 2>/dev/null)
  grep -qF "\"rotation\":$rotation,\"keystone\":$keystone,$estimate,\"refinedEstimate\":null" <<<"$out" ||
    fail "$name: --no-refine gave another correction: $out"
  got=$(md5sum "$work/plain-$name"/*.bmp 2>/dev/null | cut -d' ' -f1)
  [ "$got" = "$md5" ] || fail "$name: --no-refine wrote another picture ($got)"

  out=$("$cli" --json --types bmp --settings "$work/$name.ini" --out "$work/refined-$name" "$picture" 2>/dev/null)
  grep -qF "$estimate,\"refinedEstimate\":{" <<<"$out" || fail "$name: the refined record lost the line estimate: $out"
done

# The refinement is deterministic: two runs write the same picture.
"$cli" --types bmp --settings "$work/plain.ini" --out "$work/again" "$picture" >/dev/null 2>&1
cmp -s "$work/refined-plain"/*.bmp "$work/again"/*.bmp || fail "two refined runs differ"

exit $failed
