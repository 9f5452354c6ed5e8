#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# rsq-cli image copies a source into an image file with its map, goes on from the
# map on a second run, and refuses targets that would overwrite data.
set -uo pipefail

bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 3000000 /dev/urandom > "$work/card.img"
failed=0

# expected-exit  expected-text  arguments...
check() {
  local want=$1 text=$2; shift 2
  local out rc
  out=$(timeout 60 "$bin/rsq-cli" image "$@" 2>&1 </dev/null); rc=$?
  if [ "$rc" -ne "$want" ] || ! grep -qi -- "$text" <<<"$out"; then
    echo "FAILED: rsq-cli image $* -> exit $rc (wanted $want, text \"$text\"):"; echo "$out"; failed=1
  fi
}

check 0 "Unreadable:  0 bytes" "$work/card.img" "$work/copy.img"
cmp "$work/card.img" "$work/copy.img" || { echo "FAILED: the image differs from the source"; failed=1; }
grep -q '^0x00000000  0x002DC6C0  +$' "$work/copy.img.map" || { echo "FAILED: map:"; cat "$work/copy.img.map"; failed=1; }

# A finished copy is gone on with, reading nothing new and changing nothing.
check 0 "Going on with the copy" "$work/card.img" "$work/copy.img"
cmp "$work/card.img" "$work/copy.img" || { echo "FAILED: the resumed image differs"; failed=1; }

check 0 "Copied:      3000000" "$work/card.img" "$work/other.img" --map "$work/other.log"
[ -f "$work/other.log" ] || { echo "FAILED: --map not written"; failed=1; }

cp "$work/card.img" "$work/keep.img"
check 2 "has no map file"    "$work/card.img" "$work/keep.img"
cmp -s "$work/card.img" "$work/keep.img" || { echo "FAILED: an image without a map was overwritten"; failed=1; }
check 2 "is the source"      "$work/card.img" "$work/card.img" --map "$work/card.map"
ln "$work/card.img" "$work/card-link.img"
check 2 "is the source"      "$work/card.img" "$work/card-link.img" --map "$work/card.map"
check 2 "is the source"      "$work/card.img" "$work/new.img" --map "$work/card.img"
check 2 "two files"          "$work/card.img" "$work/new.img" --map "$work/new.img"
check 2 "not a plain file"   "$work/card.img" "$work"
check 2 "cannot open"        "$work/missing.img" "$work/x.img"
printf '0x0 ?\n0x0 0x10 + junk\n' > "$work/junk.map"; : > "$work/junk.img"
check 2 "line 2"             "$work/card.img" "$work/junk.img" --map "$work/junk.map"
check 1 "IMAGE is required"  "$work/card.img"
cmp -s "$work/card.img" "$work/card-link.img" && [ ! -e "$work/card.map" ] || { echo "FAILED: source touched"; failed=1; }

exit $failed
