#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A failing card, simulated: a 64 MiB FAT16 card with 40 deleted pictures served
# through FUSE (tests/rsq/tools/failing_source.py), every read touching an
# unreadable sector waiting DELAY seconds (default 0.2) and then failing. Two
# layouts: 25 runs of 8 unreadable sectors, 2 MiB apart, and one dead MiB.
# For rsq-cli scan (intensive and fast) and, when installed, the peer tool named
# by PEER_CMD, prints the time, the reads that failed (per unreadable sector) and
# the pictures that came back byte for byte.
#
#   failing_card_bench.sh [BUILD_DIR]
#   PEER_CMD='photorec /log /d {out}/r /cmd {image} partition_none,fileopt,everything,enable,wholespace,search'
set -euo pipefail
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
tools=$(cd "$(dirname "$0")/../../tests/rsq/tools" && pwd)
delay=${DELAY:-0.2}
export PATH=$PATH:/usr/sbin:/sbin MTOOLS_SKIP_CHECK=1
py=/usr/bin/python3
"$py" -c 'import fusepy' 2>/dev/null || { echo "failing_card_bench: python3-fusepy is not installed"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/rsq-failing-card.XXXXXX")
mkdir "$work/card"
unmount() { fusermount -u "$1" 2>/dev/null || fusermount3 -u "$1" 2>/dev/null || true; }
trap 'unmount "$work/card"; rm -rf "$work"' EXIT

card=$work/source.img
truncate -s 64M "$card"
mkfs.fat -F 16 -s 8 -n CARD "$card" >/dev/null
mmd -i "$card" ::/DCIM
mkdir "$work/pictures"
for i in $(seq 1 40); do
  name=$(printf 'IMG_%04d.JPG' "$i")
  "$bin/rsq-sample-jpeg" "$work/pictures/$name" --seed "$i" --width $((800 + 8 * i)) --height $((600 + 6 * i)) >/dev/null
  mcopy -i "$card" "$work/pictures/$name" "::/DCIM/$name"
done
mdel -i "$card" "::/DCIM/*.JPG"

scattered=$(for k in $(seq 0 24); do s=$((20000 + k * 4096)); printf '%s-%s,' $s $((s + 7)); done)
scattered=${scattered%,}
dead="40000-42047"

# Pictures under OUT that are byte for byte one of the originals.
whole() {
  "$py" - "$work/pictures" "$1" <<'PY'
import hashlib, os, sys
digest = lambda p: hashlib.sha256(open(p, "rb").read()).hexdigest()
want = {digest(os.path.join(sys.argv[1], f)) for f in os.listdir(sys.argv[1])}
got = set()
for root, _, files in os.walk(sys.argv[2]):
    got |= {digest(os.path.join(root, f)) for f in files}
print(len(want & got))
PY
}

run() {  # layout-name bad-runs tool-name command...
  local layout=$1 bad=$2 name=$3
  shift 3
  local out=$work/out-$layout-$name
  mkdir -p "$out"
  "$py" "$tools/failing_source.py" "$card" "$work/card" "$bad" "$delay" "$work/stats" &
  local server=$!
  for _ in $(seq 50); do [ -e "$work/card/card.img" ] && break; sleep 0.1; done
  local cmd=("${@//\{image\}/$work/card/card.img}")
  cmd=("${cmd[@]//\{out\}/$out}")
  local began ended
  began=$(date +%s.%N)
  (cd "$out" && "${cmd[@]}" >"$out.log" 2>&1) || true
  ended=$(date +%s.%N)
  unmount "$work/card"
  wait "$server" || true
  read -r _ _ _ failures _ badcount <"$work/stats"
  printf '| %s | %s | %.1f s | %s | %.2f | %s of 40 |\n' "$layout" "$name" "$(echo "$ended - $began" | bc)" \
    "$failures" "$(echo "scale=4; $failures / $badcount" | bc)" "$(whole "$out")"
}

echo "| layout | tool | time | failed reads | per unreadable sector | pictures byte for byte |"
echo "|---|---|---|---|---|---|"
for layout in scattered dead; do
  bad=${!layout}
  run "$layout" "$bad" "rsq-cli intensive" "$bin/rsq-cli" scan "{image}" --dest "{out}/card" --method intensive --yes
  run "$layout" "$bad" "rsq-cli fast" "$bin/rsq-cli" scan "{image}" --dest "{out}/card" --method fast --yes
  if [ -n "${PEER_CMD:-}" ]; then
    read -r -a peer <<<"$PEER_CMD"
    run "$layout" "$bad" "${peer[0]}" "${peer[@]}"
  fi
done
