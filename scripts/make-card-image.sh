#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a memory-card image the way a camera card looks after its pictures were
# deleted: a FAT16 file system made by mkfs.vfat, camera-style JPEGs copied into
# DCIM/, then deleted again. The originals are kept in PICTURE_DIR for comparison.
#
#   make-card-image.sh IMAGE PICTURE_DIR BIN_DIR [COUNT]
set -euo pipefail

image=$1
pictures=$2
bin=$3
count=${4:-6}

export MTOOLS_SKIP_CHECK=1
mkdir -p "$pictures"
rm -f "$image"
truncate -s 128M "$image"
mkfs.vfat -F 16 -s 32 -r 512 -n CARD "$image" >/dev/null
mmd -i "$image" ::/DCIM ::/DCIM/100PHOTO

for i in $(seq 1 "$count"); do
  name=$(printf 'IMG_%04d.JPG' "$i")
  # Sizes vary so that pictures end at different places inside their last cluster.
  "$bin/rsq-sample-jpeg" "$pictures/$name" --seed "$i" --width $((800 + 64 * i)) --height $((600 + 48 * i))
  mcopy -i "$image" "$pictures/$name" "::/DCIM/100PHOTO/$name"
done

# Deleting marks the directory entries and clusters free; the bytes stay on the card.
mdel -i "$image" "::/DCIM/100PHOTO/*.JPG"
