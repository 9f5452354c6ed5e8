#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A FAT16 card made by the real FAT tools: pictures copied on, every other one
# deleted, then larger pictures copied on that fill the holes one after the
# other and go on after the last file, so they are stored in parts; at the end
# every picture is deleted. Both searches must bring every picture back byte
# for byte, the ones in parts included.
#
#   card_fragments_test.sh BIN_DIR     (KEEP_WORK=1 keeps the work folder to look at)
set -euo pipefail

bin=$1
work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin
if ! command -v mcopy >/dev/null 2>&1 || ! command -v mkfs.vfat >/dev/null 2>&1; then
  echo "mtools or mkfs.vfat missing"; exit 77
fi

originals=$work/originals
mkdir -p "$originals"
first=()
for i in $(seq 1 10); do
  f=$(printf '%s/A%02d.JPG' "$originals" "$i")
  "$bin/rsq-sample-jpeg" "$f" --seed "$i" --width $((160 + 24 * (i % 4))) --height $((120 + 16 * (i % 3)))
  first+=("$f")
done
later=()
for i in $(seq 1 5); do
  f=$(printf '%s/B%02d.JPG' "$originals" "$i")
  "$bin/rsq-sample-jpeg" "$f" --seed $((i + 40)) --width $((400 + 32 * i)) --height $((300 + 24 * i))
  later+=("$f")
done
count=$((${#first[@]} + ${#later[@]}))

# Old random bytes under the file system, as on a used card; 2 KiB clusters.
card=$work/card.img
python3 -c "import random,sys; open(sys.argv[1],'wb').write(random.Random(7).randbytes(24*1024*1024))" "$card"
mkfs.vfat -F 16 -s 4 -n CARD "$card" >/dev/null
mmd -i "$card" ::/DCIM
mcopy -i "$card" "${first[@]}" ::/DCIM/
# The deleted pictures are overwritten: they are not expected back.
for i in 2 4 6 8; do
  mdel -i "$card" "$(printf '::/DCIM/A%02d.JPG' "$i")"
  rm "$(printf '%s/A%02d.JPG' "$originals" "$i")"
done
count=$((count - 4))
mcopy -i "$card" "${later[@]}" ::/DCIM/
# How many files lie in more than one run of clusters.
split=0
for f in $(mdir -b -i "$card" ::/DCIM); do
  runs=$(mshowfat -i "$card" "$f" | grep -o '<[^>]*>' | wc -l)
  [ "$runs" -gt 1 ] && split=$((split + 1))
done
echo "pictures stored in parts: $split"
[ "$split" -ge 2 ] || { echo "the card should hold pictures in parts"; exit 1; }
mdel -i "$card" "::/DCIM/*"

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

for method in fast intensive; do
  "$bin/rsq-cli" scan "$card" --dest "$work/$method/rec" --type JPG --method "$method" --yes > "$work/$method.txt"
  cat "$work/$method.txt"
  got=$(exact_count "$work/$method")
  echo "$method search: $got of $count pictures byte for byte"
  [ "$got" -eq "$count" ] || exit 1
  grep -q "^Put back together from fragments: $split$" "$work/$method.txt"
  grep -q "^Incomplete (fragments missing, written as found): 0$" "$work/$method.txt"
done

"$bin/rsq-cli" scan "$card" --dest "$work/plain/rec" --type JPG --method fast --yes --plain > "$work/plain.txt"
plain=$(exact_count "$work/plain")
echo "plain carving: $plain of $count byte for byte"
[ "$plain" -lt "$count" ] || { echo "plain carving should not mend the pictures in parts"; exit 1; }
