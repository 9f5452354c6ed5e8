#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The same deleted-pictures card, this time attached as a read-only loop block device,
# so that the source is opened and measured as a real drive is. Needs root and a free
# loop device; without them the test is skipped (exit 77).
set -euo pipefail

bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
device=""
cleanup() {
  if [ -n "$device" ]; then losetup -d "$device" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

command -v losetup >/dev/null || { echo "no losetup: skipped"; exit 77; }
bash "$here/../../scripts/make-card-image.sh" "$work/card.img" "$work/originals" "$bin" 4
before=$(sha256sum < "$work/card.img")
device=$(losetup --find --show --read-only "$work/card.img" 2>/dev/null) || { device=""; echo "no loop device: skipped"; exit 77; }
[ -b "$device" ] || { echo "$device is not a block device: skipped"; device=""; exit 77; }

"$bin/rsq-cli" info "$device" > "$work/info.txt"
cat "$work/info.txt"
grep -q "^File system: *FAT16" "$work/info.txt"
grep -q "^Bytes per sector: *512" "$work/info.txt"

"$bin/rsq-cli" scan "$device" --dest "$work/out/rec" --names numbered --method fast --no
recovered=("$work"/out/rec*.jpg)
[ ${#recovered[@]} -eq 4 ] || { echo "expected 4 files, got ${#recovered[@]}"; exit 1; }
for k in 1 2 3 4; do
  # After the post-check each file is exactly the picture that was deleted.
  cmp "$(printf '%s/originals/IMG_%04d.JPG' "$work" "$k")" "$work/out/rec$k.jpg"
done

"$bin/rsq-cli" mediacheck "$device" > "$work/media.txt"
grep -q "^Unreadable sectors: *0" "$work/media.txt"

losetup -d "$device"
device=""
[ "$(sha256sum < "$work/card.img")" = "$before" ] || { echo "the source was changed"; exit 1; }
echo "all 4 pictures recovered from the loop device, the source unchanged"
