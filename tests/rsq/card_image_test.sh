#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A card image made by the real FAT tools, its pictures deleted: the fast search
# must recover every picture, each recovered file beginning with the complete original.
set -euo pipefail

bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$here/../../scripts/make-card-image.sh" "$work/card.img" "$work/originals" "$bin" 6

if ! mdir -i "$work/card.img" ::/DCIM/100PHOTO 2>/dev/null | grep -q "File not found\|0 files"; then
  if mdir -i "$work/card.img" ::/DCIM/100PHOTO 2>/dev/null | grep -qi "IMG_"; then
    echo "the pictures were not deleted from the card image"; exit 1
  fi
fi

"$bin/rsq-cli" scan "$work/card.img" --dest "$work/out/rec" --names numbered --method fast --no > "$work/summary.txt"
cat "$work/summary.txt"
grep -q "Search: fast" "$work/summary.txt"

recovered=("$work"/out/rec*.jpg)
originals=("$work"/originals/*.JPG)
[ ${#recovered[@]} -eq ${#originals[@]} ] || { echo "expected ${#originals[@]} files, got ${#recovered[@]}"; exit 1; }

# The pictures were written one after the other, so recovered file k holds picture k.
for k in $(seq 1 ${#originals[@]}); do
  original=$(printf '%s/originals/IMG_%04d.JPG' "$work" "$k")
  size=$(stat -c %s "$original")
  if ! cmp -n "$size" "$original" "$work/out/rec$k.jpg"; then
    echo "rec$k.jpg does not begin with $(basename "$original")"; exit 1
  fi
done
echo "all ${#originals[@]} pictures recovered"
