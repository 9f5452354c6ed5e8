#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cards holding what today's cameras and phones write: HEIC/HIF, AVIF, CR3, NEF
# and DNG files (tests/rsq/data/media, sources and licences in its SOURCES.tsv)
# and video clips made here with ffmpeg (MP4 with H.264 and AAC, MOV, 3GP; one
# clip of about 40 MB, beyond the 15 MB size limit, and one whose media data box
# gives its size in the 64-bit field). Every file is copied on and deleted:
#  - fat32: a FAT32 volume made by mkfs.vfat, the files copied on by mcopy
#  - exfat: an exFAT volume made by mkfs.exfat, the files written into its
#    cluster heap with their (deleted) entry sets in the root directory
# Each file must come back byte for byte under its original name, and under
# its type's extension when the original names are not used.
# Exits 77 (skipped) when a tool the kind needs is not installed.
#
#   card_media_test.sh BIN_DIR DATA_DIR KIND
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
need ffmpeg python3

files=$work/files
mkdir -p "$files"
cp "$data"/*.heic "$data"/*.HIF "$data"/*.avif "$data"/*.CR3 "$data"/*.nef "$data"/*.dng "$files"/

# Two seconds of a test picture and a tone.
clip() {
  ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440 -t 2 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac "$@"
}
clip "$files/MVI_0001.MP4"
clip "$files/MVI_0002.MOV"
ffmpeg -v error -f lavfi -i testsrc=size=176x144:rate=15 -f lavfi -i sine=frequency=440 -t 2 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -ar 8000 -f 3gp "$files/VID_0003.3gp"
# Uncompressed frames: 230,400 bytes each, 175 of them.
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -t 7 -c:v rawvideo -pix_fmt rgb24 "$files/MVI_0004.MOV"
# The same clip as the first with its media data box header in the 64-bit form:
# the 8-byte box ffmpeg leaves before "mdat" for this and the 8-byte header
# become one 16-byte header over the same bytes.
python3 - "$files/MVI_0001.MP4" "$files/MVI_0005.MP4" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = 0
while at + 8 <= len(data):
    size, kind = struct.unpack_from('>I4s', data, at)
    if kind in (b'free', b'wide') and size == 8 and data[at + 12:at + 16] == b'mdat':
        mdat = struct.unpack_from('>I', data, at + 8)[0]
        data[at:at + 16] = struct.pack('>I4sQ', 1, b'mdat', mdat + 8)
        open(sys.argv[2], 'wb').write(data)
        sys.exit(0)
    at += size
sys.exit('no 8-byte box before the media data')
PY
[ "$(stat -c %s "$files/MVI_0004.MOV")" -gt 40000000 ] || { echo "the large clip is too small"; exit 1; }

# The extension each file must take when it keeps no original name.
declare -A ext=(
  [cheers_1440x960.heic]=heic [Sony.HIF]=heic [issue-649.avif]=avif [Canon-R6-pruned.CR3]=cr3
  [Nikon.nef]=nef [IMG_1361.dng]=dng [MVI_0001.MP4]=mp4 [MVI_0002.MOV]=mov [VID_0003.3gp]=3gp
  [MVI_0004.MOV]=mov [MVI_0005.MP4]=mp4
)
# Files whose end their own structure does not give on the card, so that only
# their entry's size ends them: the CR3 and the DNG are cut-down test files (no
# media data box; strips said to run on past the file).
by_entry_only=(Canon-R6-pruned.CR3 IMG_1361.dng)

image=$work/card.img
truncate -s 256M "$image"
case $kind in
  fat32)
    need mkfs.vfat mcopy mdel
    mkfs.vfat -F 32 -s 4 -n CARD "$image" >/dev/null
    mcopy -i "$image" "$files"/* ::/
    mdel -i "$image" "::/*" ;;
  exfat)
    need mkfs.exfat
    mkfs.exfat -c 32K "$image" >/dev/null
    python3 - "$image" "$files"/* <<'PY'
import os, struct, sys
image, paths = sys.argv[1], sys.argv[2:]
card = bytearray(open(image, 'rb').read())
sector = 1 << card[108]
cluster_size = sector << card[109]
heap = struct.unpack_from('<I', card, 88)[0] * sector
root = struct.unpack_from('<I', card, 96)[0]
at = lambda c: heap + (c - 2) * cluster_size

# A file's entry set (file, stream extension, names), deleted: the in-use bit of
# each entry's type cleared, as exFAT drivers delete.
def entry_set(name, first, length):
    units = name.encode('utf-16-le')
    count = len(units) // 2
    name_entries = (count + 14) // 15
    s = bytearray(32 * (2 + name_entries))
    stamp = (2024 - 1980) << 25 | 5 << 21 | 17 << 16 | 9 << 11 | 30 << 5
    s[0], s[1] = 0x85, 1 + name_entries
    struct.pack_into('<HHIII', s, 4, 0x20, 0, stamp, stamp, stamp)
    s[32], s[33], s[35] = 0xC0, 0x03, count
    struct.pack_into('<Q', s, 40, length)
    struct.pack_into('<IQ', s, 52, first, length)
    for i in range(name_entries):
        s[64 + 32 * i] = 0xC1
        piece = units[30 * i:30 * i + 30]
        s[64 + 32 * i + 2:64 + 32 * i + 2 + len(piece)] = piece
    total = 0
    for i, b in enumerate(s):
        if i not in (2, 3):
            total = ((0x8000 if total & 1 else 0) + (total >> 1) + b) & 0xFFFF
    struct.pack_into('<H', s, 2, total)
    for i in range(0, len(s), 32):
        s[i] &= 0x7F
    return s

slot = 0
while card[at(root) + 32 * slot] != 0:
    slot += 1
free = 100
for path in paths:
    data = open(path, 'rb').read()
    card[at(free):at(free) + len(data)] = data
    entries = entry_set(os.path.basename(path), free, len(data))
    card[at(root) + 32 * slot:at(root) + 32 * slot + len(entries)] = entries
    slot += len(entries) // 32
    free += (len(data) + cluster_size - 1) // cluster_size + 1
open(image, 'wb').write(card)
PY
    ;;
  *) echo "unknown kind $kind"; exit 2 ;;
esac

# With original names: each file byte for byte under its own name (a deleted
# FAT entry with a short name only has lost its first letter).
dest=$work/named
"$bin/rsq-cli" scan "$image" --dest "$dest/rec" --type Auto --yes > "$work/named.txt"
for f in "$files"/*; do
  name=$(basename "$f")
  cmp -s "$f" "$dest/rec_$name" || cmp -s "$f" "$dest/rec__${name:1}" || { cat "$work/named.txt"; ls -l "$dest"; echo "$kind: $name did not come back under its name byte for byte"; exit 1; }
done
echo "$kind: all ${#ext[@]} files byte for byte under their original names"

# Numbered: each file whose structure gives its end byte for byte under its type's extension.
dest=$work/numbered
"$bin/rsq-cli" scan "$image" --dest "$dest/rec" --type Auto --names numbered --yes > "$work/numbered.txt"
for f in "$files"/*; do
  name=$(basename "$f")
  [[ " ${by_entry_only[*]} " == *" $name "* ]] && continue
  found=""
  for r in "$dest"/*."${ext[$name]}"; do
    if cmp -s "$f" "$r"; then found=$r; break; fi
  done
  [ -n "$found" ] || { cat "$work/numbered.txt"; ls -l "$dest"; echo "$kind: $name did not come back as .${ext[$name]} byte for byte"; exit 1; }
done
# Nothing else was written: no preview or part of a file as a file of its own.
written=$(find "$dest" -type f | wc -l)
[ "$written" -eq "${#ext[@]}" ] || { ls -l "$dest"; echo "$kind: $written files written for ${#ext[@]}"; exit 1; }
echo "$kind: every file under its type's extension, nothing more"
