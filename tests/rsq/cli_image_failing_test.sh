#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# rsq-cli image on a source with unreadable sectors that answer slowly: Ctrl+C stops
# it with a consistent image and map, a second run goes on and ends with the same
# image and map as one run, and ddrescuelog reads the map and finds exactly the bad
# sectors. Skipped without FUSE (python3-fusepy) or ddrescuelog (gddrescue).
set -uo pipefail

bin=$1
tools=$(dirname "$0")/tools
command -v ddrescuelog >/dev/null || { echo "ddrescuelog (gddrescue) is needed; skipped"; exit 77; }
command -v fusermount >/dev/null || command -v fusermount3 >/dev/null || { echo "fusermount is needed; skipped"; exit 77; }
# The Debian package installs the FUSE module for the system's Python.
py=/usr/bin/python3; [ -x "$py" ] || py=python3
"$py" -c 'import fusepy' 2>/dev/null || { echo "python3-fusepy is needed; skipped"; exit 77; }
[ -r /dev/fuse ] || { echo "/dev/fuse is needed; skipped"; exit 77; }
unmount() { fusermount -u "$1" 2>/dev/null || fusermount3 -u "$1" 2>/dev/null; }

work=$(mktemp -d)
mkdir "$work/card"
cleanup() { unmount "$work/card"; wait; rm -rf "$work"; }
trap cleanup EXIT
head -c 8388608 /dev/urandom > "$work/source.img"
bad="3000-3000,4090-4105,9000-9099,16383-16383"
"$py" "$tools/failing_source.py" "$work/source.img" "$work/card" "$bad" 0.05 &
for _ in $(seq 50); do [ -e "$work/card/card.img" ] && break; sleep 0.1; done
[ -e "$work/card/card.img" ] || { echo "the FUSE source did not come up; skipped"; exit 77; }
failed=0

# The expected list of bad sectors, one a line.
expected=$(tr ',' '\n' <<<"$bad" | while IFS=- read -r a b; do seq "$a" "$b"; done)

"$bin/rsq-cli" image "$work/card/card.img" "$work/whole.img" >/dev/null 2>&1 || { echo "FAILED: one run"; failed=1; }

# Stopped with Ctrl+C partway, then gone on with.
"$bin/rsq-cli" image "$work/card/card.img" "$work/part.img" >"$work/stop.out" 2>&1 &
pid=$!
sleep 1
kill -INT $pid
wait $pid; rc=$?
[ "$rc" -eq 130 ] || { echo "FAILED: stopped run ended with $rc"; cat "$work/stop.out"; failed=1; }
ddrescuelog -t "$work/part.img.map" >/dev/null || { echo "FAILED: ddrescuelog refused the stopped map"; failed=1; }
"$bin/rsq-cli" image "$work/card/card.img" "$work/part.img" >/dev/null 2>&1 || { echo "FAILED: resumed run"; failed=1; }

cmp "$work/whole.img" "$work/part.img" || { echo "FAILED: resumed image differs from one run"; failed=1; }
cmp "$work/whole.img.map" "$work/part.img.map" || { echo "FAILED: resumed map differs from one run"; failed=1; }
ddrescuelog -t "$work/whole.img.map" || { echo "FAILED: ddrescuelog refused the map"; failed=1; }
found=$(ddrescuelog -b512 -l- "$work/whole.img.map")
[ "$found" = "$expected" ] || { echo "FAILED: bad sectors by ddrescuelog:"; echo "$found"; failed=1; }

# The good areas of the image are the source's; the bad sectors are zeros.
python3 - "$work/source.img" "$work/whole.img" "$expected" <<'PY' || failed=1
import sys
src, img = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
bad = {int(s) for s in sys.argv[3].split()}
for s in range(len(src) // 512):
    want = bytes(512) if s in bad else src[s * 512:(s + 1) * 512]
    if img[s * 512:(s + 1) * 512] != want:
        sys.exit(f"FAILED: sector {s} of the image")
PY
exit $failed
