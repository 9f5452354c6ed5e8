#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Card images of one kind (fat16, fat32, exfat, ntfs or none, or a whole card:
# fat32-mbr, a FAT32 volume in the partition of an MBR, and exfat-gpt, an exFAT
# volume in the partition of a GUID partition table), made by the real tools with
# pictures on them: the intensive search followed by the post-check must give
# back every picture byte for byte, and on FAT and exFAT volumes (also in a
# partition) so must the fast search. On NTFS and on a source without a volume
# the fast search must hand over to the intensive search (OK) or end without
# writing (Cancel). Exits 77 (skipped) when a tool the kind needs is not installed.
#
#   card_image_kinds_test.sh BIN_DIR KIND
set -euo pipefail

bin=$1
kind=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null 2>&1 || {
      echo "skipped: $tool is not installed"; exit 77; }
  done
  export PATH=$PATH:/usr/sbin:/sbin
}

image=$work/card.img
originals=$work/originals
mkdir -p "$originals"
count=5
for i in $(seq 1 $count); do
  "$bin/rsq-sample-jpeg" "$(printf '%s/IMG_%04d.JPG' "$originals" "$i")" --seed $((i + 10)) \
    --width $((640 + 80 * i)) --height $((480 + 56 * i))
done

# Writes the pictures one after the other at sector 'start' and on, each beginning
# at a multiple of 'align' sectors, leaving what lies between untouched.
place_raw() {
  local at=$1 align=$2
  for f in "$originals"/*.JPG; do
    dd if="$f" of="$image" bs=512 seek="$at" conv=notrunc status=none
    local sectors=$(( ($(stat -c %s "$f") + 511) / 512 ))
    at=$(( (at + sectors + 1 + align - 1) / align * align ))
  done
}

truncate -s 64M "$image"
volume_kind=${kind%-*}
case $volume_kind in
  fat16)
    need mkfs.vfat mcopy
    mkfs.vfat -F 16 -s 8 -n CARD "$image" >/dev/null
    mcopy -i "$image" "$originals"/*.JPG ::/ ;;
  fat32)
    need mkfs.vfat mcopy
    mkfs.vfat -F 32 -s 1 -n CARD "$image" >/dev/null
    mcopy -i "$image" "$originals"/*.JPG ::/ ;;
  exfat)
    # No tool writes files into an exFAT image without mounting it, so the
    # pictures go into free clusters of the cluster heap, as a camera leaves them
    # once their directory entries are gone.
    need mkfs.exfat
    mkfs.exfat -c 32K "$image" >/dev/null
    heap=$(od -An -tu4 -j88 -N4 "$image" | tr -d ' ')
    spc=$(( 1 << $(od -An -tu1 -j109 -N1 "$image" | tr -d ' ') ))
    place_raw $(( heap + 64 * spc )) "$spc" ;;
  ntfs)
    need mkntfs ntfscp
    mkntfs -F -Q -q -s 512 -c 4096 "$image" >/dev/null 2>&1
    for f in "$originals"/*.JPG; do ntfscp "$image" "$f" "$(basename "$f")" >/dev/null; done ;;
  none)
    # No file system; pictures at sector boundaries that are no cluster starts.
    place_raw 777 1 ;;
  *) echo "unknown kind $kind"; exit 2 ;;
esac

# A card read whole: its partition table, then the volume from sector 2048 on.
if [ "$kind" != "$volume_kind" ]; then
  python3 - "$image" "${kind#*-}" <<'PY'
import struct, sys
image, table = sys.argv[1], sys.argv[2]
volume = open(image, 'rb').read()
first, sectors = 2048, len(volume) // 512
card = bytearray(first * 512)
entry = bytearray(16)
if table == 'gpt':
    entry[4] = 0xEE
    struct.pack_into('<II', entry, 8, 1, first + sectors - 1)
    header = bytearray(512)
    header[0:8] = b'EFI PART'
    struct.pack_into('<QII', header, 72, 2, 128, 128)
    card[512:1024] = header
    part = bytearray(128)
    part[0:16] = bytes.fromhex('a2a0d0ebe5b9334487c068b6b72699c7')  # basic data
    struct.pack_into('<QQ', part, 32, first, first + sectors - 1)
    card[1024:1152] = part
else:
    entry[4] = 0x0C
    struct.pack_into('<II', entry, 8, first, sectors)
card[446:462] = entry
card[510:512] = b'\x55\xaa'
open(image, 'wb').write(card + volume)
PY
fi

check_recovered() {
  local dest=$1 label=$2
  local got=0
  for f in "$originals"/*.JPG; do
    local match=""
    for r in "$dest"/rec*.jpg; do
      if cmp -s "$f" "$r"; then match=$r; break; fi
    done
    [ -n "$match" ] || { echo "$label: $(basename "$f") was not recovered byte for byte"; ls -l "$dest"; exit 1; }
    got=$((got + 1))
  done
  local files=("$dest"/rec*.jpg)
  [ ${#files[@]} -eq $count ] || { echo "$label: expected $count files, got ${#files[@]}"; exit 1; }
  echo "$label: all $got pictures recovered byte for byte"
}

"$bin/rsq-cli" scan "$image" --dest "$work/intensive/rec" --names numbered --method intensive > "$work/intensive.txt"
cat "$work/intensive.txt"
grep -q "Search: intensive" "$work/intensive.txt"
check_recovered "$work/intensive" "$kind, intensive"

if [ "$kind" = ntfs ] || [ "$kind" = none ]; then
  status=0
  "$bin/rsq-cli" scan "$image" --dest "$work/declined/rec" --names numbered --method fast --no > "$work/declined.txt" 2>&1 || status=$?
  [ $status -eq 4 ] || { cat "$work/declined.txt"; echo "Cancel should end with exit code 4, got $status"; exit 1; }
  if [ "$kind" = ntfs ]; then grep -q "not available for NTFS" "$work/declined.txt"
  else grep -q "too damaged for the fast search" "$work/declined.txt"; fi
  if compgen -G "$work/declined/rec*" >/dev/null; then echo "Cancel wrote files"; exit 1; fi

  "$bin/rsq-cli" scan "$image" --dest "$work/handover/rec" --names numbered --method fast --yes > "$work/handover.txt" 2>&1
  grep -q "Search: intensive" "$work/handover.txt"
  check_recovered "$work/handover" "$kind, fast search handed over"
else
  "$bin/rsq-cli" scan "$image" --dest "$work/fast/rec" --names numbered --method fast > "$work/fast.txt" 2>&1 ||
    { cat "$work/fast.txt"; exit 1; }
  grep -q "Search: fast" "$work/fast.txt" || { cat "$work/fast.txt"; echo "the fast search did not run"; exit 1; }
  check_recovered "$work/fast" "$kind, fast"
fi

if [ "$kind" = none ]; then
  # The other subcommands on the same image.
  "$bin/rsq-cli" info "$image" > "$work/info.txt"
  grep -q "^Type: *Fixed$" "$work/info.txt"
  grep -q "^Capacity: *64 MByte (67108864 bytes)$" "$work/info.txt"
  grep -q "^Status: *Ready$" "$work/info.txt"
  grep -q "^File system: *none recognised$" "$work/info.txt"

  LC_ALL=C "$bin/rsq-cli" mediacheck "$image" > "$work/media.txt" 2>/dev/null
  total=$(awk '/^Sectors:/ {print $2}' "$work/media.txt")
  empty=$(awk '/^Empty sectors:/ {print $3}' "$work/media.txt")
  data=$(awk '/^Sectors with data:/ {print $4}' "$work/media.txt")
  [ "$total" -eq 131072 ] && [ $((empty + data)) -eq $((total - 1)) ] && [ "$data" -gt 0 ] ||
    { cat "$work/media.txt"; echo "media-check figures do not add up"; exit 1; }

  mkdir "$work/loose"
  cp "$originals/IMG_0001.JPG" "$work/loose/a.JPG"
  head -c 5000 /dev/zero >> "$work/loose/a.JPG"
  "$bin/rsq-cli" postcheck "$work/loose" --ext jpg --end ff d9 > "$work/post.txt"
  cmp "$originals/IMG_0001.JPG" "$work/loose/a.JPG"
  status=0
  "$bin/rsq-cli" postcheck "$work/missing" --ext jpg --end FF D9 > "$work/post.txt" || status=$?
  [ $status -eq 2 ] && grep -q "does not exist" "$work/post.txt"
  # A destination whose recovered files would replace the image is refused.
  mkdir "$work/same"
  ln "$image" "$work/same/rec9.img"
  status=0
  "$bin/rsq-cli" scan "$work/same/rec9.img" --dest "$work/same/rec" --names numbered --method intensive > "$work/same.txt" 2>&1 || status=$?
  [ $status -eq 2 ] && grep -q "The destination lies on the source" "$work/same.txt" ||
    { cat "$work/same.txt"; echo "a destination over the image was not refused"; exit 1; }
  cmp "$image" "$work/same/rec9.img"
  echo "info, mediacheck, postcheck and the same-drive rule behave"
fi
