#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# rsq-cli scan on a card with unreadable sectors that answer slowly (fast and
# intensive search): the same files and the same whole pictures come back as from
# the card with those sectors blank, the unreadable sectors are counted as such, no sector is read
# alone twice, and the failing reads stay near one per unreadable sector.
# Skipped without FUSE (python3-fusepy) or the FAT tools.
set -uo pipefail

bin=$1
tools=$(dirname "$0")/tools
command -v mkfs.vfat >/dev/null && command -v mcopy >/dev/null || { echo "dosfstools and mtools are needed; skipped"; exit 77; }
command -v fusermount >/dev/null || command -v fusermount3 >/dev/null || { echo "fusermount is needed; skipped"; exit 77; }
py=/usr/bin/python3; [ -x "$py" ] || py=python3
"$py" -c 'import fusepy' 2>/dev/null || { echo "python3-fusepy is needed; skipped"; exit 77; }
[ -r /dev/fuse ] || { echo "/dev/fuse is needed; skipped"; exit 77; }
unmount() { fusermount -u "$1" 2>/dev/null || fusermount3 -u "$1" 2>/dev/null; }

work=$(mktemp -d)
mkdir "$work/card"
cleanup() { unmount "$work/card"; wait; rm -rf "$work"; }
trap cleanup EXIT
export MTOOLS_SKIP_CHECK=1

# A 16 MiB FAT16 card with ten camera-style pictures, deleted.
truncate -s 16M "$work/source.img"
mkfs.vfat -F 16 -s 8 -n CARD "$work/source.img" >/dev/null
mmd -i "$work/source.img" ::/DCIM
for i in $(seq 1 10); do
  "$bin/rsq-sample-jpeg" "$work/p$i.jpg" --seed "$i" --width $((640 + 64 * i)) --height $((480 + 48 * i)) >/dev/null
  mcopy -i "$work/source.img" "$work/p$i.jpg" "::/DCIM/IMG_$i.JPG"
done
mdel -i "$work/source.img" "::/DCIM/*.JPG"

# Scattered runs of eight, a dead stretch of 200 sectors, a lone sector.
bad="1200-1207,3000-3007,5500-5507,9001-9008,12000-12199,20011-20011,26000-26007"
expected=$(tr ',' '\n' <<<"$bad" | while IFS=- read -r a b; do seq "$a" "$b"; done | wc -l)
"$py" - "$work/source.img" "$work/blank.img" "$bad" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for run in sys.argv[3].split(","):
    a, b = (int(x) for x in run.split("-"))
    data[a * 512:(b + 1) * 512] = bytes((b + 1 - a) * 512)
open(sys.argv[2], "wb").write(data)
PY

failed=0
for method in fast intensive; do
  "$bin/rsq-cli" scan "$work/blank.img" --dest "$work/ref-$method/card" --method "$method" --yes >/dev/null 2>&1 \
    || { echo "FAILED: $method search of the blanked card"; failed=1; }
  "$py" "$tools/failing_source.py" "$work/source.img" "$work/card" "$bad" 0.02 "$work/stats-$method" &
  for _ in $(seq 50); do [ -e "$work/card/card.img" ] && break; sleep 0.1; done
  [ -e "$work/card/card.img" ] || { echo "the FUSE source did not come up; skipped"; exit 77; }
  "$bin/rsq-cli" scan "$work/card/card.img" --dest "$work/out-$method/card" --method "$method" --yes \
    >"$work/scan-$method.out" 2>&1 || { echo "FAILED: $method search of the failing card"; cat "$work/scan-$method.out"; failed=1; }
  unmount "$work/card"
  wait
  # The same files, and the same pictures whole. (A picture that lost sectors is
  # mended within a share of processor time, so its bytes may differ between runs.)
  "$py" - "$work" "$method" <<'PY' || failed=1
import hashlib, os, sys
work, method = sys.argv[1], sys.argv[2]
digest = lambda p: hashlib.sha256(open(p, "rb").read()).hexdigest()
originals = {digest(os.path.join(work, f"p{i}.jpg")) for i in range(1, 11)}
def files(folder):
    return {f: digest(os.path.join(folder, f)) for f in sorted(os.listdir(folder))}
ref, out = files(f"{work}/ref-{method}"), files(f"{work}/out-{method}")
if sorted(ref) != sorted(out):
    sys.exit(f"FAILED: {method}: other files than from the blanked card: {sorted(ref)} against {sorted(out)}")
whole = lambda found: {name for name, d in found.items() if d in originals}
if whole(ref) != whole(out):
    sys.exit(f"FAILED: {method}: other pictures whole than from the blanked card: {whole(ref)} against {whole(out)}")
PY
  [ "$(ls "$work/out-$method" | wc -l)" -ge 10 ] || { echo "FAILED: $method: pictures missing"; failed=1; }
  grep -q "^Unreadable sectors: $expected\$" "$work/scan-$method.out" \
    || { echo "FAILED: $method: not $expected unreadable sectors counted"; grep Unreadable "$work/scan-$method.out"; failed=1; }
  if grep -q "read alone" "$work/stats-$method"; then
    echo "FAILED: $method: sectors read alone more than once"; cat "$work/stats-$method"; failed=1
  fi
  read -r _ reads _ failures _ badcount <"$work/stats-$method"
  echo "$method: $reads reads, $failures failed, $badcount unreadable sectors"
  # One failing large read per area, then each unreadable sector alone at most once.
  [ "$failures" -le $((badcount + 20)) ] || { echo "FAILED: $method: $failures failing reads"; failed=1; }
done
exit $failed
