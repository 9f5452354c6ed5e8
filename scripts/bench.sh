#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark that was built. Figures depend on the machine and on what
# else it is doing; run on a quiet machine.
set -euo pipefail
bin=${1:-build}/bin
status=0
for b in "$bin"/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
# A card read whole against its volume alone (needs mkfs.fat and mtools).
if [ -x "$bin/rsq-cli" ]; then
  echo "== whole_card_bench"
  bench/rsq/whole_card_bench.sh "${1:-build}" || status=1
fi
# How upright tiltor-cli leaves real buildings (needs python3-opencv and opencv-doc).
if [ -x "$bin/tiltor-cli" ] && [ -f bench/tiltor/straightness/straightness.py ]; then
  echo "== straightness"
  /usr/bin/python3 bench/tiltor/straightness/straightness.py "${1:-build}" || status=1
fi
exit $status
