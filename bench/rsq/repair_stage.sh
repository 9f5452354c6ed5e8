#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The stage that mends broken JPEGs after the pass, measured against plain
# carving (--plain) and a peer carver run as a black box, with peak memory.
#
#   bench/rsq/repair_stage.sh SAMPLES_DIR [BIN_DIR] [WORK_DIR]
#
# SAMPLES_DIR holds real camera files in folders by type (jpg/, cr2/, ...).
# The images (made once in WORK_DIR, default $TMPDIR or /tmp):
#   adversarial-64M   one broken JPEG before 64 MiB of bytes that pass for scan data
#   adversarial-16x   16 such pictures in 256 MiB
#   fragmented        a 128 MiB FAT16 card (4 KiB clusters) over old random bytes: the
#                     samples copied on, every other file deleted, the JPEGs copied on
#                     again (filling the holes, so stored in parts), then all deleted
# Set PEER_CARVER to the peer carver's program (default: photorec when installed).
set -euo pipefail

samples=$1
bin=${2:-build/bin}
work=${3:-${TMPDIR:-/tmp}/rsq-repair-bench}
peer=${PEER_CARVER:-$(command -v photorec || true)}
export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin
mkdir -p "$work"

# One broken JPEG (the first half of a real one, then a sector of bytes that
# break its structure) before `scan` bytes that pass for entropy-coded data (no
# FF byte at all), count times over.
make_adversarial() {
  local image=$1 count=$2 scan=$3
  [ -f "$image" ] && return
  python3 - "$image" "$count" "$scan" "$samples"/jpg/*.jpg <<'PY'
import os, random, sys
image, count, scan, pictures = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
pictures = sorted(pictures, key=os.path.getsize, reverse=True)
rng = random.Random(26)
no_ff = bytes.maketrans(b"\xff", b"\xfe")
with open(image, "wb") as out:
    out.write(rng.randbytes(1 << 20))
    for k in range(count):
        data = open(pictures[k % len(pictures)], "rb").read()
        half = len(data) // 2 // 512 * 512
        out.write(data[:half])
        out.write(b"\xff\x01" + rng.randbytes(510))  # a reserved marker: the structure breaks here
        left = scan
        while left:
            n = min(left, 8 << 20)
            out.write(rng.randbytes(n).translate(no_ff))
            left -= n
    out.write(rng.randbytes(1 << 20))
PY
}

make_fragmented() {
  local image=$1
  [ -f "$image" ] && return
  local tmp; tmp=$(mktemp -d)
  python3 -c "import random,sys; open(sys.argv[1],'wb').write(random.Random(7).randbytes(128<<20))" "$image"
  mkfs.vfat -F 16 -s 8 -n CARD "$image" >/dev/null
  mmd -i "$image" ::/DCIM
  local n=0 files=()
  for f in "$samples"/*/*; do
    case "$f" in *.tsv|*.md) continue ;; esac
    n=$((n + 1)); cp "$f" "$tmp/$(printf 'F%03d' $n).${f##*.}"; files+=("$tmp/$(printf 'F%03d' $n).${f##*.}")
  done
  mcopy -i "$image" "${files[@]}" ::/DCIM/
  for ((i = 1; i <= n; i += 2)); do mdel -i "$image" "::/DCIM/$(basename "${files[$((i - 1))]}")"; done
  n=0; local again=()
  for f in "$samples"/jpg/*.jpg; do n=$((n + 1)); cp "$f" "$tmp/$(printf 'G%03d' $n).jpg"; again+=("$tmp/$(printf 'G%03d' $n).jpg"); done
  mcopy -i "$image" "${again[@]}" ::/DCIM/
  local split=0
  for f in $(mdir -b -i "$image" ::/DCIM); do
    [ "$(mshowfat -i "$image" "$f" | grep -o '<[^>]*>' | wc -l)" -gt 1 ] && split=$((split + 1))
  done
  echo "fragmented card: $split files stored in parts" >&2
  mdel -i "$image" "::/DCIM/*"
  rm -rf "$tmp"
}

# Prints seconds and peak resident memory (MB) of one command.
measure() {
  local log; log=$(mktemp)
  /usr/bin/time -v "$@" >/dev/null 2>"$log" || true
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f s", s }
              /Maximum resident set size/ { printf "  %.0f MB", $2 / 1024 }' "$log"
  rm -f "$log"
}

run_rsq() {  # image method type extra...
  local image=$1 method=$2 type=$3; shift 3
  rm -rf "$work/out"
  measure "$bin/rsq-cli" scan "$image" --dest "$work/out/rec" --method "$method" --type "$type" --yes "$@"
}

# How many of the sample JPEGs the files in a folder hold byte for byte.
exact() {
  local got=0 f
  local sums; sums=$(find "$1" -type f -exec sha256sum {} + 2>/dev/null | cut -d' ' -f1 | sort -u)
  for f in "$samples"/jpg/*.jpg; do
    grep -qx "$(sha256sum "$f" | cut -d' ' -f1)" <<<"$sums" && got=$((got + 1))
  done
  echo "$got"
}

counts() {  # the end-of-run counts of one run
  local image=$1 method=$2 type=$3
  rm -rf "$work/out"
  "$bin/rsq-cli" scan "$image" --dest "$work/out/rec" --method "$method" --type "$type" --yes 2>/dev/null |
    awk -F': ' '/^Ended at/ {e=$2} /^Put back/ {r=$2} /^Incomplete/ {i=$2} /^End not found/ {n=$2}
                END { printf "true end %s, put together %s, incomplete %s, end not found %s", e, r, i, n }'
  echo ", sample JPEGs byte for byte $(exact "$work/out")"
}

run_peer() {  # run in its own folder, where it leaves its log
  local image; image=$(realpath "$1")
  [ -n "$peer" ] || { echo "no peer carver"; return; }
  rm -rf "$work/peer" && mkdir -p "$work/peer"
  (cd "$work/peer" && measure "$peer" /log /d out /cmd "$image" partition_none,fileopt,everything,enable,wholespace,search)
}

make_adversarial "$work/adversarial-64M.img" 1 $((64 << 20))
make_adversarial "$work/adversarial-16x.img" 16 $((15 << 20))
make_fragmented "$work/fragmented.img"

printf '%-18s %-10s %-5s %-22s %-22s %s\n' image method type "mending (s, peak)" "plain (s, peak)" counts
for image in adversarial-64M adversarial-16x fragmented; do
  for method in fast intensive; do
    [ "$image" != fragmented ] && [ "$method" = fast ] && continue  # no file system on them
    for type in JPG Auto; do
      printf '%-18s %-10s %-5s %-22s %-22s %s\n' "$image" "$method" "$type" \
        "$(run_rsq "$work/$image.img" "$method" "$type")" "$(run_rsq "$work/$image.img" "$method" "$type" --plain)" \
        "$(counts "$work/$image.img" "$method" "$type")"
    done
  done
done
echo "peer carver on fragmented (every type enabled): $(run_peer "$work/fragmented.img"), sample JPEGs byte for byte $(exact "$work/peer")"
rm -rf "$work/out" "$work/peer"
