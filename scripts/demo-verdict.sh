#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo's verdict: which original pictures came back, judged by content, as
# the recovered files carry the card's own names (or numbers) rather than the
# originals' names.
#
#   source scripts/demo-verdict.sh
#   recovered_originals ORIGINALS_DIR RECOVERED_DIR
# prints three numbers: the originals, those a recovered file begins with byte
# for byte (a file may keep bytes from the card after the picture's end), and
# those recovered byte-identical. Each recovered file stands for one original
# at most, so two equal originals need two recovered copies.

recovered_originals() {
  local originals=$1 recovered=$2
  local -A used=()
  local total=0 whole=0 identical=0 original candidate size
  for original in "$originals"/*; do
    [ -f "$original" ] || continue
    total=$((total + 1))
    size=$(stat -c %s "$original")
    # An identical file first, so that a longer one is left for an original it may hold.
    for candidate in "$recovered"/*; do
      [ -f "$candidate" ] && [ -z "${used[$candidate]:-}" ] || continue
      if [ "$(stat -c %s "$candidate")" -eq "$size" ] && cmp -s "$original" "$candidate"; then
        used[$candidate]=1
        whole=$((whole + 1))
        identical=$((identical + 1))
        continue 2
      fi
    done
    for candidate in "$recovered"/*; do
      [ -f "$candidate" ] && [ -z "${used[$candidate]:-}" ] || continue
      if [ "$(stat -c %s "$candidate")" -gt "$size" ] && cmp -s -n "$size" "$original" "$candidate"; then
        used[$candidate]=1
        whole=$((whole + 1))
        continue 2
      fi
    done
  done
  echo "$total $whole $identical"
}
