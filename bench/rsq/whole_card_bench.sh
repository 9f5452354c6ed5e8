#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A card read whole against the same volume alone: rsq-cli scan --type Auto,
# intensive and fast, CPU seconds (user + system) of each run and the ratio of
# the whole card to the volume alone.
#
# The card: a FAT32 volume with clusters of CLUSTER_KB (default 32) KiB, the
# pictures of PICTURE_DIR copied on (default: camera-style samples made by
# rsq-sample-jpeg), the first half of them deleted again; the whole card is the
# same volume in the partition of an MBR from sector 2048 on. Real camera files
# matter here: their previews begin on sector boundaries inside the pictures.
#
#   whole_card_bench.sh [BUILD_DIR] [PICTURE_DIR]
set -euo pipefail
build=${1:-build}
bin=$build/bin
pictures=${2:-}
cluster_kb=${CLUSTER_KB:-32}
export PATH=$PATH:/usr/sbin:/sbin MTOOLS_SKIP_CHECK=1
for tool in mkfs.fat mcopy mdel python3; do
  command -v "$tool" >/dev/null || { echo "whole_card_bench: $tool is not installed"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/rsq-whole-card.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ -z "$pictures" ]; then
  pictures=$work/samples
  mkdir -p "$pictures"
  for i in $(seq 1 40); do
    "$bin/rsq-sample-jpeg" "$pictures/$(printf 'IMG_%04d.JPG' "$i")" --seed "$i" \
      --width $((640 + 32 * i)) --height $((480 + 24 * i))
  done
fi

# FAT32 wants at least 65,525 clusters.
size_mb=$(( (65525 * cluster_kb / 1024) + 64 ))
volume=$work/volume.img
truncate -s "${size_mb}M" "$volume"
mkfs.fat -F 32 -s $((cluster_kb * 2)) -n CARD "$volume" >/dev/null
mmd -i "$volume" ::/DCIM
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  mcopy -i "$volume" "$f" "::/DCIM/$(printf 'F%04d' "$n").${f##*.}"
done < <(find "$pictures" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.tif' \
           -o -iname '*.tiff' -o -iname '*.png' -o -iname '*.cr2' -o -iname '*.nef' -o -iname '*.dng' \) -print0 | sort -z)
for i in $(seq 1 $((n / 2))); do mdel -i "$volume" "::/DCIM/$(printf 'F%04d' "$i").*"; done

card=$work/card.img
python3 - "$volume" "$card" <<'PY'
import struct, sys
volume, card = sys.argv[1], sys.argv[2]
sectors = __import__('os').path.getsize(volume) // 512
mbr = bytearray(2048 * 512)
struct.pack_into('<II', mbr, 446 + 8, 2048, sectors)
mbr[446 + 4] = 0x0C
mbr[510:512] = b'\x55\xaa'
with open(card, 'wb') as out, open(volume, 'rb') as src:
    out.write(mbr)
    while True:
        block = src.read(1 << 24)
        if not block:
            break
        out.write(block)
PY
cat "$volume" "$card" > /dev/null  # both in the page cache before timing

echo "FAT32 volume of ${size_mb} MiB, ${cluster_kb} KiB clusters, $n pictures ($((n / 2)) deleted)"
printf '%-10s %12s %12s %8s %8s\n' method "volume (s)" "card (s)" ratio pictures
for method in intensive fast; do
  declare -A cpu found
  for source in volume card; do
    rm -rf "$work/out"
    /usr/bin/time -f '%U %S' -o "$work/time" "$bin/rsq-cli" scan "$work/$source.img" --dest "$work/out/rec" \
      --type Auto --method "$method" --yes > "$work/log" 2>/dev/null || true
    cpu[$source]=$(awk '{printf "%.2f", $1 + $2}' "$work/time")
    found[$source]=$(awk '/^Pictures recovered:/ {print $3}' "$work/log")
  done
  ratio=$(awk -v a="${cpu[card]}" -v b="${cpu[volume]}" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
  printf '%-10s %12s %12s %8s %8s\n' "$method" "${cpu[volume]}" "${cpu[card]}" "$ratio" "${found[volume]}/${found[card]}"
done
