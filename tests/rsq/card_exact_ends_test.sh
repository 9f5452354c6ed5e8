#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A card without a file system: old random bytes with JPEG (camera-style, with
# thumbnails), PNG, GIF and TIFF pictures (both byte orders) at sector
# boundaries, each followed by old bytes that hold a look-alike of its end
# marker. With the type Auto every picture comes back byte for byte, each closed
# at its true end; plain carving does not manage that. Then the same pictures on
# a FAT16 card, through the fast search.
#
#   card_exact_ends_test.sh BIN_DIR
set -euo pipefail

bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

originals=$work/originals
mkdir -p "$originals"
n=0
name() { n=$((n + 1)); printf -v file '%s/p%02d.%s' "$originals" "$n" "$1"; }
for i in $(seq 1 8); do
  name jpg; "$bin/rsq-sample-jpeg" "$file" --seed $((i + 30)) --width $((160 + 48 * i)) --height $((120 + 40 * i))
done
for i in 1 2 3; do
  name png; "$bin/rsq-sample-picture" png "$file" --seed "$i" --bytes $((9000 * i))
  name gif; "$bin/rsq-sample-picture" gif "$file" --seed "$i" --bytes $((7000 * i + 333))
  name tif; "$bin/rsq-sample-picture" tiff-intel "$file" --seed "$i" --bytes $((11000 * i))
  name tif; "$bin/rsq-sample-picture" tiff-motorola "$file" --seed $((i + 9)) --bytes $((6000 * i + 100))
done
count=$n

# Old random bytes, the same on every run, with each picture written at a
# sector boundary after a gap and a look-alike end marker in the bytes after it.
image=$work/card.img
python3 - "$image" "$originals" <<'PY'
import os, random, sys
image, folder = sys.argv[1], sys.argv[2]
rng = random.Random(1234)
card = bytearray(rng.randbytes(16 * 1024 * 1024))
lookalike = {'.jpg': b'\xff\xd9', '.png': b'\x00\x00\x00\x00IEND\xaeB`\x82', '.gif': b'\x00\x3b', '.tif': b'II*\x00'}
at = 40 * 512
for name in sorted(os.listdir(folder)):
    data = open(os.path.join(folder, name), 'rb').read()
    card[at:at + len(data)] = data
    end = at + len(data)
    marker = lookalike[os.path.splitext(name)[1]]
    stray = end + 5 + rng.randrange(100)
    card[stray:stray + len(marker)] = marker
    at = (end + 511) // 512 * 512 + 512 * (1 + rng.randrange(30))
open(image, 'wb').write(card)
PY

# Counts the originals found byte for byte among the recovered files of dest.
exact_count() {
  local dest=$1 got=0
  for f in "$originals"/*; do
    for r in "$dest"/rec*; do
      if cmp -s "$f" "$r"; then got=$((got + 1)); break; fi
    done
  done
  echo $got
}

"$bin/rsq-cli" scan "$image" --dest "$work/exact/rec" --type Auto --method intensive --yes > "$work/exact.txt"
cat "$work/exact.txt"
got=$(exact_count "$work/exact")
[ "$got" -eq "$count" ] || { echo "only $got of $count pictures came back byte for byte"; ls -l "$work/exact"; exit 1; }
grep -q "^Ended at their true end: $count$" "$work/exact.txt"
grep -q "^End not found: 0$" "$work/exact.txt"
echo "intensive search: all $count pictures byte for byte"

"$bin/rsq-cli" scan "$image" --dest "$work/plain/rec" --type Auto --method intensive --yes --plain > "$work/plain.txt"
grep -q "^Carving: plain" "$work/plain.txt"
plain=$(exact_count "$work/plain")
[ "$plain" -lt "$count" ] || { echo "plain carving should not give every picture exactly"; exit 1; }
echo "plain carving: $plain of $count byte for byte"

if command -v mcopy >/dev/null 2>&1 && PATH=$PATH:/usr/sbin:/sbin command -v mkfs.vfat >/dev/null 2>&1; then
  export PATH=$PATH:/usr/sbin:/sbin
  fat=$work/fat.img
  python3 -c "import random,sys; open(sys.argv[1],'wb').write(random.Random(99).randbytes(32*1024*1024))" "$fat"
  mkfs.vfat -F 16 -s 4 -n CARD "$fat" >/dev/null
  mcopy -i "$fat" "$originals"/* ::/
  "$bin/rsq-cli" scan "$fat" --dest "$work/fast/rec" --type Auto --method fast --yes > "$work/fast.txt"
  grep -q "Search: fast" "$work/fast.txt"
  got=$(exact_count "$work/fast")
  [ "$got" -eq "$count" ] || { cat "$work/fast.txt"; echo "fast search: $got of $count byte for byte"; exit 1; }
  echo "fast search: all $count pictures byte for byte"
fi
