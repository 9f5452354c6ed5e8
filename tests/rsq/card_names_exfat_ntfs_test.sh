#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# exFAT and NTFS cards with pictures in use and deleted: every picture comes
# back under its original name (after the base name) with its date, byte for
# byte, also one in use whose end marker is damaged.
#  - exfat: a volume made by mkfs.exfat; no tool writes files into it without
#    mounting it, so the test writes the pictures into the cluster heap and their
#    entry sets into the root directory and DCIM/100CAMERA itself, some deleted,
#    one picture in two pieces linked through the FAT, each with its own time zone.
#  - ntfs: a volume made by mkntfs with the pictures copied on by ntfscp, one of
#    them after a filler that leaves it no room in one piece; the test gives each
#    record its own date and deletes pictures (the fragmented one among them) by
#    clearing the in-use flag of their records.
# Exits 77 (skipped) when a tool the kind needs is not installed.
#
#   card_names_exfat_ntfs_test.sh BIN_DIR KIND
set -euo pipefail

bin=$1
kind=$2
export PATH=$PATH:/usr/sbin:/sbin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

originals=$work/originals
mkdir -p "$originals"
names=()
for i in $(seq 1 8); do
  printf -v file 'IMG_%04d.JPG' $((100 + i))
  [ "$i" -eq 3 ] && file="Strand bij Zandvoort.jpg"
  [ "$i" -eq 5 ] && file=$'caf\u00e9.JPG'  # a name beyond ASCII
  "$bin/rsq-sample-jpeg" "$originals/$file" --seed $((i + 50)) --width $((240 + 40 * i)) --height $((180 + 30 * i))
  names+=("$file")
done
# The first picture, in use on both cards, lost its end marker: its entry still
# places it in one piece, so it comes back as the card holds it, cut to the
# entry's size, and is counted as whole with its picture data damaged.
damaged=$originals/${names[0]}
printf '\x12\x34' | dd of="$damaged" bs=1 seek=$(( $(stat -c %s "$damaged") - 2 )) conv=notrunc status=none
# The fragmented picture: larger, so that it cannot hide in what the filler leaves.
big="IMG_0200.JPG"
"$bin/rsq-sample-jpeg" "$originals/$big" --seed 99 --width 1280 --height 960
names+=("$big")

# What each picture's entry says: its date (seconds since 1970 UTC) and whether
# it is deleted. Written by the builders below, read by the check.
expect=$work/expect.txt

image=$work/card.img
case $kind in
  exfat)
    need mkfs.exfat
    truncate -s 32M "$image"
    mkfs.exfat -c 4K "$image" >/dev/null
    python3 - "$image" "$originals" "$expect" "${names[@]}" <<'PY'
import calendar, os, struct, sys
image, folder, expect, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
card = bytearray(open(image, 'rb').read())
sector = 1 << card[108]
cluster_size = sector << card[109]
fat = struct.unpack_from('<I', card, 80)[0] * sector
heap = struct.unpack_from('<I', card, 88)[0] * sector
root = struct.unpack_from('<I', card, 96)[0]
at = lambda c: heap + (c - 2) * cluster_size

def entry_set(name, first, length, contiguous, directory, deleted, local, zone_quarters):
    units = name.encode('utf-16-le')
    count = len(units) // 2
    name_entries = (count + 14) // 15
    s = bytearray(32 * (2 + name_entries))
    y, mo, d, h, mi, sec = local
    stamp = (y - 1980) << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | sec // 2
    s[0], s[1] = 0x85, 1 + name_entries
    struct.pack_into('<HHIII', s, 4, 0x10 if directory else 0x20, 0, stamp, stamp, stamp)
    s[21] = 100 * (sec % 2)  # the odd second through the 10-ms field
    s[23] = 0x80 | (zone_quarters & 0x7F)
    s[32], s[33], s[35] = 0xC0, 0x01 | (0x02 if contiguous else 0), count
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
    if deleted:
        for i in range(0, len(s), 32):
            s[i] &= 0x7F
    return s

def link(c, nxt):
    struct.pack_into('<I', card, fat + 4 * c, nxt)

slots = {}
def add(directory_cluster, data):
    slot = slots.get(directory_cluster, 0)
    while card[at(directory_cluster) + 32 * slot] != 0:
        slot += 1
    card[at(directory_cluster) + 32 * slot:at(directory_cluster) + 32 * slot + len(data)] = data
    slots[directory_cluster] = slot + len(data) // 32

dcim, camera = 60, 61
add(root, entry_set('DCIM', dcim, cluster_size, True, True, False, (2022, 1, 1, 0, 0, 0), 4))
add(dcim, entry_set('100CAMERA', camera, cluster_size, True, True, False, (2022, 1, 1, 0, 0, 0), 4))
free = 100
lines = []
for i, name in enumerate(names):
    data = open(os.path.join(folder, name), 'rb').read()
    clusters = (len(data) + cluster_size - 1) // cluster_size
    local = (2020 + i % 4, 1 + i, 3 + i, 8 + i, 10 + 3 * i, 7 * i % 60)
    zone = [4, 8, -20, 0, 22, -12, 1, 36, -7][i]  # quarters of an hour east of UTC
    deleted = i % 3 != 0
    fragmented = name == 'IMG_0200.JPG'
    folder_cluster = root if i < 3 else camera
    if fragmented:
        # Two pieces, the second before the first, linked through the FAT; a file in use.
        deleted = False
        half = clusters // 2
        first, second = free + 400, free
        card[at(first):at(first) + half * cluster_size] = data[:half * cluster_size]
        rest = data[half * cluster_size:]
        card[at(second):at(second) + len(rest)] = rest
        chain = list(range(first, first + half)) + list(range(second, second + clusters - half))
        for a, b in zip(chain, chain[1:]):
            link(a, b)
        link(chain[-1], 0xFFFFFFFF)
        add(folder_cluster, entry_set(name, first, len(data), False, False, deleted, local, zone))
        free += clusters - half + 1
    else:
        card[at(free):at(free) + len(data)] = data
        add(folder_cluster, entry_set(name, free, len(data), True, False, deleted, local, zone))
        free += clusters + 1
    utc = calendar.timegm(local[:5] + (local[5],)) - zone * 15 * 60
    lines.append('%d %s %s' % (utc, 'deleted' if deleted else 'live', name))
open(image, 'wb').write(card)
open(expect, 'w').write('\n'.join(lines) + '\n')
PY
    ;;
  ntfs)
    need mkntfs ntfscp ntfsinfo
    # Makes the card with a filler of the given size before the big picture.
    make_ntfs() {
      rm -f "$image"
      truncate -s 8M "$image"
      mkntfs -F -Q -q -s 512 -c 4096 "$image" >/dev/null 2>&1
      for file in "${names[@]}"; do
        [ "$file" = "$big" ] && continue
        ntfscp "$image" "$originals/$file" "$file" >/dev/null
      done
      if [ "$1" -gt 0 ]; then
        head -c "$1" /dev/zero > "$work/filler"
        ntfscp "$image" "$work/filler" FILLER.BIN >/dev/null || return 1
      fi
      ntfscp "$image" "$originals/$big" "$big" >/dev/null 2>&1 || return 1
    }
    # The volume's allocator fills its data zone before the zone kept for the MFT:
    # a filler that leaves part of the big picture's size in the data zone splits
    # it. How much the zone holds depends on the tool's version, so sizes are tried.
    make_ntfs 0
    free=$(( $(ntfsinfo -m "$image" 2>/dev/null | awk '/Free Clusters:/ {print $3}') * 4096 ))
    bigsize=$(stat -c %s "$originals/$big")
    split=no
    for margin in $(seq 100000 100000 2000000); do
      filler=$((free - margin))
      [ "$filler" -gt 0 ] || break
      make_ntfs "$filler" || continue
      runs=$(ntfsinfo -v -F "$big" "$image" 2>/dev/null | awk '/Runlist:/ {on=1; next} on && /^[[:space:]]+0x/ {n++} /End of inode|Total runs/ {on=0} END {print n+0}')
      if [ "$runs" -ge 2 ]; then split=yes; break; fi
    done
    [ "$split" = yes ] || { echo "could not make $big lie in pieces"; exit 1; }
    echo "$big lies in $runs pieces"
    python3 - "$image" "$expect" "${names[@]}" <<'PY'
import struct, sys
image, expect, names = sys.argv[1], sys.argv[2], sys.argv[3:]
card = bytearray(open(image, 'rb').read())
cluster = struct.unpack_from('<H', card, 11)[0] * card[13]
mft_at = struct.unpack_from('<Q', card, 0x30)[0] * cluster
RECORD = 1024

def unfix(rec):
    usa, count = struct.unpack_from('<HH', rec, 4)
    for i in range(1, count):
        rec[i * 512 - 2:i * 512] = rec[usa + 2 * i:usa + 2 * i + 2]

def fix(rec):
    usa, count = struct.unpack_from('<HH', rec, 4)
    for i in range(1, count):
        rec[usa + 2 * i:usa + 2 * i + 2] = rec[i * 512 - 2:i * 512]
        rec[i * 512 - 2:i * 512] = rec[usa:usa + 2]

def attributes(rec):
    at = struct.unpack_from('<H', rec, 0x14)[0]
    while struct.unpack_from('<I', rec, at)[0] != 0xFFFFFFFF:
        kind, length = struct.unpack_from('<II', rec, at)
        yield kind, at
        at += length

# Where the records lie: the runs of the MFT's own data.
zero = bytearray(card[mft_at:mft_at + RECORD])
unfix(zero)
runs = []
for kind, at in attributes(zero):
    if kind == 0x80:
        p = at + struct.unpack_from('<H', zero, at + 0x20)[0]
        lcn = 0
        while zero[p]:
            lb, ob = zero[p] & 15, zero[p] >> 4
            n = int.from_bytes(zero[p + 1:p + 1 + lb], 'little')
            lcn += int.from_bytes(zero[p + 1 + lb:p + 1 + lb + ob], 'little', signed=True)
            runs.append((lcn * cluster, n * cluster))
            p += 1 + lb + ob
        break
offsets = [start + k for start, length in runs for k in range(0, length, RECORD)]

lines = []
for i, name in enumerate(names):
    want = name.encode('utf-16-le')
    for off in offsets:
        rec = bytearray(card[off:off + RECORD])
        if rec[:4] != b'FILE':
            continue
        unfix(rec)
        found = None
        for kind, at in attributes(rec):
            if kind == 0x30:
                value = at + struct.unpack_from('<H', rec, at + 0x14)[0]
                n = rec[value + 0x40]
                if rec[value + 0x42:value + 0x42 + 2 * n] == want:
                    found = True
        if not found:
            continue
        # Its own date, whole seconds, years apart from the next.
        when = 1400000000 + 86400 * 400 * i + 3600 * i + 7 * i
        for kind, at in attributes(rec):
            if kind == 0x10:
                value = at + struct.unpack_from('<H', rec, at + 0x14)[0]
                struct.pack_into('<Q', rec, value + 8, (when + 11644473600) * 10000000)
        deleted = i % 2 == 1 or name == 'IMG_0200.JPG'
        if deleted:
            rec[0x16] &= 0xFE
        fix(rec)
        card[off:off + RECORD] = rec
        lines.append('%d %s %s' % (when, 'deleted' if deleted else 'live', name))
        break
    else:
        sys.exit('no record for ' + name)
open(image, 'wb').write(card)
open(expect, 'w').write('\n'.join(lines) + '\n')
PY
    ;;
  *) echo "unknown kind $kind"; exit 2 ;;
esac
cat "$expect"
grep -q deleted "$expect" && grep -q live "$expect"

"$bin/rsq-cli" scan "$image" --dest "$work/out/rec" --names original --yes > "$work/out.txt" 2>&1 ||
  { cat "$work/out.txt"; exit 1; }
cat "$work/out.txt"
grep -q "^Original name and date: ${#names[@]}$" "$work/out.txt"
grep -q "^  of which whole by their entry, picture data damaged: 1$" "$work/out.txt"

missing=0
while read -r when state file; do
  got=$work/out/rec_$file
  if [ ! -f "$got" ]; then echo "$file ($state) did not come back under its name"; missing=1; continue; fi
  cmp -s "$originals/$file" "$got" || { echo "$file ($state) differs"; missing=1; }
  have=$(stat -c %Y "$got")
  [ "$have" -eq "$when" ] || { echo "$file ($state) dated $have, not $when"; missing=1; }
done < "$expect"
if [ "$missing" -ne 0 ]; then ls -l --time-style=+%s "$work/out"; exit 1; fi
echo "$kind: all ${#names[@]} pictures under their names and dates, byte for byte"
