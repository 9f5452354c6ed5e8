#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A source image that is attached as a loop device and mounted: a destination inside
# that mount would write into the image being recovered, so rsq-cli refuses it.
# Needs root, a free loop device and a mountable file system; without them the test
# is skipped (exit 77).
set -euo pipefail

bin=$1
work=$(mktemp -d)
device=""
cleanup() {
  if mountpoint -q "$work/mnt" 2>/dev/null; then umount "$work/mnt" || true; fi
  if [ -n "$device" ]; then losetup -d "$device" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

command -v losetup >/dev/null && command -v mkfs.ext2 >/dev/null || { echo "no losetup or mkfs.ext2: skipped"; exit 77; }
truncate -s 8M "$work/card.img"
mkfs.ext2 -q -F "$work/card.img" >/dev/null 2>&1 || { echo "mkfs.ext2 failed: skipped"; exit 77; }
device=$(losetup --find --show "$work/card.img" 2>/dev/null) || { device=""; echo "no loop device: skipped"; exit 77; }
mkdir -p "$work/mnt"
mount "$device" "$work/mnt" 2>/dev/null || { echo "cannot mount $device: skipped"; exit 77; }
"$bin/rsq-sample-jpeg" "$work/mnt/photo.jpg" --seed 3 --width 320 --height 240
sync

failed=0
for method in intensive fast; do
  rc=0
  out=$("$bin/rsq-cli" scan "$work/card.img" --dest "$work/mnt/rescued/rec" --method "$method" --yes 2>&1) || rc=$?
  if [ "$rc" -ne 2 ] || ! grep -q "loop device" <<<"$out"; then
    echo "FAILED ($method): exit $rc, wanted 2 with the loop device named:"; echo "$out"; failed=1
  fi
  if [ -e "$work/mnt/rescued" ]; then echo "FAILED ($method): something was written into the mounted image"; failed=1; fi
done
# Beside the image, outside the mount, the same scan runs.
"$bin/rsq-cli" scan "$work/card.img" --dest "$work/out/rec" --method intensive --yes >/dev/null 2>&1 || { echo "FAILED: the scan outside the mount did not run"; failed=1; }
[ $failed -eq 0 ] && echo "a destination inside the mounted source image is refused"
exit $failed
