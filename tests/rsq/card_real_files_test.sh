#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cards holding real camera pictures (tests/rsq/data/real, sources and licences
# in its SOURCES.tsv), made by the real tools:
#  - deleted:    FAT32, every picture copied on, every other one deleted
#  - formatted:  the same card after a quick format
#  - exfat:      exFAT, the pictures in the cluster heap without their entries
#  - fragmented: FAT32 whose first picture was deleted and whose hole a larger
#                picture filled, going on after the last file: it lies in two
#                parts with a picture without Exif data between them; all deleted
#  - mbr:        a whole card, an MBR partition table and a FAT32 volume in its
#                first partition, every other picture deleted
# With the types Auto and JPG every picture still whole on the card comes back
# byte for byte (one of them has its thumbnail at a sector boundary).
# Exits 77 (skipped) when a tool the kind needs is not installed.
#
#   card_real_files_test.sh BIN_DIR DATA_DIR KIND
set -euo pipefail

bin=$1
data=$2
kind=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

a40=$data/canon-powershot-a40.jpg   # thumbnail at a sector boundary inside its Exif segment
dx5=$data/fujifilm-dx-5.jpg         # no Exif data: only the plain JPEG signature matches
sony=$data/sony-cybershot.jpg
s330=$data/canon-powershot-s330.jpg
all=("$s330" "$dx5" "$sony" "$a40")
expected=("${all[@]}")

image=$work/card.img
truncate -s 64M "$image"

fat32() {
  need mkfs.vfat mcopy
  mkfs.vfat -F 32 -s 1 -n CARD "$@" >/dev/null
}

case $kind in
  deleted|formatted)
    fat32 "$image"
    mcopy -i "$image" "${all[@]}" ::/
    mdel -i "$image" ::/fujifilm-dx-5.jpg ::/canon-powershot-a40.jpg
    [ "$kind" = formatted ] && fat32 "$image" ;;
  exfat)
    need mkfs.exfat
    mkfs.exfat -c 32K "$image" >/dev/null
    heap=$(od -An -tu4 -j88 -N4 "$image" | tr -d ' ')
    spc=$(( 1 << $(od -An -tu1 -j109 -N1 "$image" | tr -d ' ') ))
    at=$(( heap + 64 * spc ))
    for f in "${all[@]}"; do
      dd if="$f" of="$image" bs=512 seek="$at" conv=notrunc status=none
      at=$(( (at + ($(stat -c %s "$f") + 511) / 512 + spc) / spc * spc ))
    done ;;
  fragmented)
    fat32 "$image"
    mcopy -i "$image" "$s330" "$dx5" "$sony" ::/
    mdel -i "$image" ::/canon-powershot-s330.jpg
    # The file system's hint where free clusters begin points past the last file;
    # a camera that allocates from the start fills the hole first.
    fsinfo=$(od -An -tu2 -j48 -N2 "$image" | tr -d ' ')
    printf '\x02\x00\x00\x00' | dd of="$image" bs=1 seek=$(( fsinfo * 512 + 492 )) conv=notrunc status=none
    mcopy -i "$image" "$a40" ::/
    runs=$(mshowfat -i "$image" ::/canon-powershot-a40.jpg | grep -o '<[^>]*>' | wc -l)
    [ "$runs" -eq 2 ] || { echo "the large picture should lie in two parts, not $runs"; exit 1; }
    mdel -i "$image" "::/*"
    expected=("$dx5" "$sony" "$a40") ;;
  mbr)
    need mkfs.vfat mcopy
    mkfs.vfat -F 32 -s 1 -n CARD --offset 2048 "$image" $(( (131072 - 2048) / 2 )) >/dev/null
    python3 - "$image" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    f.seek(446)
    f.write(struct.pack("<B3sB3sII", 0, b"\x00\x02\x00", 0x0C, b"\xfe\xff\xff", 2048, 131072 - 2048))
    f.seek(510)
    f.write(b"\x55\xaa")
PY
    mcopy -i "$image@@1M" "${all[@]}" ::/
    mdel -i "$image@@1M" ::/fujifilm-dx-5.jpg ::/canon-powershot-a40.jpg ;;
  *) echo "unknown kind $kind"; exit 2 ;;
esac

for type in Auto JPG; do
  dest=$work/$type
  "$bin/rsq-cli" scan "$image" --dest "$dest/rec" --type "$type" --yes > "$work/$type.txt"
  for f in "${expected[@]}"; do
    found=""
    for r in "$dest"/*; do
      if cmp -s "$f" "$r"; then found=$r; break; fi
    done
    [ -n "$found" ] || { cat "$work/$type.txt"; ls -l "$dest"; echo "$kind, $type: $(basename "$f") did not come back byte for byte"; exit 1; }
  done
  echo "$kind, $type: all ${#expected[@]} pictures byte for byte"
done
