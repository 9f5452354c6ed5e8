#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cards made by the FAT tools, with pictures under long names in DCIM/100CAMERA
# and in the root, each with its own date. The pictures come back under their
# original names (after the base name) with their dates, byte for byte:
#  - FAT16 and FAT32, the pictures deleted (one left in place);
#  - a FAT16 card formatted again over the same image after the pictures were
#    copied: only the old subdirectory's clusters still name them;
#  - a partitioned card (MBR), deleted and formatted again;
#  - --names numbered keeps the numbered names.
#
#   card_names_test.sh BIN_DIR
set -euo pipefail

bin=$1
export PATH=$PATH:/usr/sbin:/sbin
if ! command -v mcopy >/dev/null 2>&1 || ! command -v mkfs.fat >/dev/null 2>&1; then
  echo "mtools or mkfs.fat missing"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
# The card keeps local time without a zone: one away from UTC shows a wrong conversion.
export TZ=Europe/Amsterdam

originals=$work/originals
mkdir -p "$originals"
names=()
for i in $(seq 1 12); do
  printf -v file 'Holiday at the sea %02d.JPG' "$i"
  [ "$i" -gt 9 ] && file="IMG_$((1230 + i)).JPG"  # short names too
  "$bin/rsq-sample-jpeg" "$originals/$file" --seed $((i + 70)) --width $((200 + 32 * i)) --height $((150 + 24 * i))
  # Even seconds: FAT keeps the time in two-second steps.
  touch -d "2023-0$((i % 9 + 1))-1$((i % 9)) 1$((i % 10)):2$((i % 10)):$((i * 4 % 60))" "$originals/$file"
  names+=("$file")
done

# Checks that every original came back as BASE_NAME with the same bytes and
# date. A deleted file with only a short name lost its first character to the
# deletion: it comes back with '_' in its place.
check_names() {
  local dest=$1 what=$2 missing=0
  for file in "${names[@]}"; do
    local got=$dest/rec_$file
    case $file in IMG_124[12].JPG) got=$dest/rec__${file:1} ;; esac
    if [ ! -f "$got" ]; then
      echo "$what: $file did not come back under its name"; missing=1; continue
    fi
    cmp -s "$originals/$file" "$got" || { echo "$what: $file differs"; missing=1; }
    local want have
    want=$(stat -c %Y "$originals/$file")
    have=$(stat -c %Y "$got")
    [ "$want" -eq "$have" ] || { echo "$what: $file dated $have, not $want"; missing=1; }
  done
  if [ "$missing" -ne 0 ]; then ls -l --time-style=+%s "$dest"; exit 1; fi
  echo "$what: all ${#names[@]} pictures under their names and dates"
}

# A card of size_mb MiB of old random bytes, made with the given mkfs options,
# with the first nine pictures in DCIM/100CAMERA and the rest in the root. With
# partitioned=1 the card is partitioned as cards come: an MBR, and the volume in
# a partition from 1 MiB on; the mtools then address it as IMAGE@@1M.
partitioned=0
make_card() {
  local image=$1 size_mb=$2
  shift 2
  python3 -c "import random,sys; open(sys.argv[1],'wb').write(random.Random(7).randbytes($size_mb*1024*1024))" "$image"
  if [ "$partitioned" = 1 ]; then
    python3 - "$image" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as card:
    card.seek(0, 2)
    sectors = card.tell() // 512
    table = bytes([0, 0, 0, 0, 0x0C, 0, 0, 0]) + struct.pack("<II", 2048, sectors - 2048) + bytes(48)
    card.seek(446)
    card.write(table + b"\x55\xaa")
PY
    set -- "$@" --offset 2048
  fi
  mkfs.fat "$@" -n CARD "$image" >/dev/null
  local volume=$image
  [ "$partitioned" = 1 ] && volume=$image@@1M
  mmd -i "$volume" ::DCIM ::DCIM/100CAMERA
  for file in "${names[@]}"; do
    case $file in
      Holiday*) mcopy -m -i "$volume" "$originals/$file" "::DCIM/100CAMERA/$file" ;;
      *) mcopy -m -i "$volume" "$originals/$file" "::$file" ;;
    esac
  done
}

# Deletes all pictures but one in each folder of the FAT volume the mtools
# address as VOLUME.
delete_pictures() {
  local volume=$1
  for file in "${names[@]}"; do
    case $file in
      *01.JPG | IMG_1240.JPG) ;;
      Holiday*) mdel -i "$volume" "::DCIM/100CAMERA/$file" ;;
      *) mdel -i "$volume" "::$file" ;;
    esac
  done
}

# Scans IMAGE into DEST/rec; every picture must come back named.
scan_all_named() {
  local image=$1 dest=$2 what=$3
  "$bin/rsq-cli" scan "$image" --dest "$dest/rec" --yes > "$dest.txt"
  grep -q "^Original name and date: ${#names[@]}$" "$dest.txt" || { cat "$dest.txt"; exit 1; }
  check_names "$dest" "$what"
}

# Scans a card formatted again into DEST/rec: only the pictures of
# DCIM/100CAMERA, whose old directory clusters are left, keep their names.
scan_formatted_again() {
  local image=$1 dest=$2 what=$3 all=("${names[@]}")
  "$bin/rsq-cli" scan "$image" --dest "$dest/rec" --yes > "$dest.txt"
  names=()
  for file in "${all[@]}"; do case $file in Holiday*) names+=("$file") ;; esac; done
  check_names "$dest" "$what"
  names=("${all[@]}")
}

for fat in 16 32; do
  image=$work/fat$fat.img
  if [ "$fat" = 16 ]; then make_card "$image" 32 -F 16 -s 4; else make_card "$image" 64 -F 32 -s 1; fi
  delete_pictures "$image"
  scan_all_named "$image" "$work/out$fat" "FAT$fat, deleted"
done

# Formatted again: new FATs and an empty root, the old subdirectory's clusters
# left in the data area. The root's pictures lose their names; those of
# DCIM/100CAMERA keep them.
image=$work/again.img
make_card "$image" 32 -F 16 -s 4
mkfs.fat -F 16 -s 4 -n CARD "$image" >/dev/null
scan_formatted_again "$image" "$work/again" "FAT16 formatted again"

# A partitioned card (an MBR, the FAT32 volume from 1 MiB on), as a card read as
# a whole device or saved whole to an image: the names come from the volume in
# the partition, deleted and, after the card was formatted again, from the old
# subdirectory's clusters the search passes. Its clusters are a sector each, so
# the subdirectory spans clusters apart from each other, and some long names
# begin in one and end in another.
partitioned=1
image=$work/partitioned.img
make_card "$image" 64 -F 32 -s 1
delete_pictures "$image@@1M"
scan_all_named "$image" "$work/partitioned" "FAT32 in a partition, deleted"
mkfs.fat -F 32 -s 1 --offset 2048 -n CARD "$image" >/dev/null
scan_formatted_again "$image" "$work/partitioned-again" "FAT32 in a partition, formatted again"
partitioned=0

# Plain carving names the pictures too.
"$bin/rsq-cli" scan "$work/fat16.img" --dest "$work/plain/rec" --plain --yes > "$work/plain.txt"
grep -q "^Original name and date: ${#names[@]}$" "$work/plain.txt" || { cat "$work/plain.txt"; exit 1; }
[ -f "$work/plain/rec_Holiday at the sea 05.JPG" ] || { ls "$work/plain"; exit 1; }

# Numbered names on request, and a second run beside the first never replaces a file.
"$bin/rsq-cli" scan "$work/fat16.img" --dest "$work/numbered/rec" --names numbered --yes > "$work/numbered.txt"
[ -f "$work/numbered/rec1.jpg" ] && ! ls "$work/numbered" | grep -q "_" || { ls "$work/numbered"; exit 1; }
"$bin/rsq-cli" scan "$work/fat16.img" --dest "$work/out16/rec" --yes > /dev/null
[ -f "$work/out16/rec_IMG_1240-2.JPG" ] || { ls "$work/out16"; exit 1; }
cmp -s "$originals/IMG_1240.JPG" "$work/out16/rec_IMG_1240-2.JPG"
echo "numbered names on request; a second run numbers the taken names"
