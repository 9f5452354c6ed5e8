#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# rsq-cli never loses or replaces data: pictures ending in the partial sector at the end
# of an image are recovered whole and never cut at their thumbnail's end marker; a
# picture whose end is missing is left as found and reported; files already in the
# destination are neither replaced nor cut; a cut-off card gives no bytes it lacks.
set -euo pipefail

bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

"$bin/rsq-sample-jpeg" "$work/photo.jpg" --seed 5 --width 640 --height 480
size=$(stat -c %s "$work/photo.jpg")
[ $((size % 512)) -ne 0 ] || { "$bin/rsq-sample-jpeg" "$work/photo.jpg" --seed 6 --width 656 --height 480; size=$(stat -c %s "$work/photo.jpg"); }

# Each case: an image of 64 KiB of zeros followed by the picture, cut to a length.
#   name  bytes-of-the-picture-kept  expected-file  expected-text
run_case() {
  local name=$1 keep=$2 text=$3
  mkdir -p "$work/$name"
  { head -c 65536 /dev/zero; head -c "$keep" "$work/photo.jpg"; } > "$work/$name/card.img"
  "$bin/rsq-cli" scan "$work/$name/card.img" --dest "$work/$name/out/rec" --method intensive --type JPG \
    > "$work/$name/summary.txt" 2>&1 || { fail "$name: exit $?"; cat "$work/$name/summary.txt"; return; }
  local got
  got=$(stat -c %s "$work/$name/out/rec1.jpg" 2>/dev/null || echo missing)
  [ "$got" = "$keep" ] || fail "$name: rec1.jpg has $got bytes, wanted $keep"
  cmp -s <(head -c "$keep" "$work/photo.jpg") "$work/$name/out/rec1.jpg" || fail "$name: rec1.jpg differs from the picture"
  grep -q -- "$text" "$work/$name/summary.txt" || { fail "$name: no \"$text\" in the summary"; cat "$work/$name/summary.txt"; }
}
# The whole picture, ending in the image's last partial sector.
run_case whole "$size" "Pictures recovered: 1"
# The picture lost its last 100 bytes (the main image's end marker among them):
# left as found, never cut at the thumbnail's end marker.
run_case cut-short $((size - 100)) "no end marker"

# Files already in the destination are the user's: new files are numbered on
# after them, and the post-check cuts only the files of this run.
mkdir -p "$work/mine/out"
{ head -c 65536 /dev/zero; cat "$work/photo.jpg"; head -c 70000 /dev/urandom | tr -d '\377'; } > "$work/mine/card.img"
printf '\377\330 my own file \377\331 with more after its end' > "$work/mine/out/rec1.jpg"
cp "$work/mine/out/rec1.jpg" "$work/mine/out/rec4.JPG"
cp "$work/mine/out/rec1.jpg" "$work/mine/mine.jpg"
"$bin/rsq-cli" scan "$work/mine/card.img" --dest "$work/mine/out/rec" --method intensive --type JPG \
  > "$work/mine/summary.txt" 2>&1 || fail "mine: exit $?"
for f in rec1.jpg rec4.JPG; do cmp -s "$work/mine/mine.jpg" "$work/mine/out/$f" || fail "mine: $f was changed"; done
cmp -s "$work/photo.jpg" "$work/mine/out/rec5.jpg" || fail "mine: rec5.jpg is not the picture cut after its end"
grep -q "rec5.jpg to .*rec5.jpg" "$work/mine/summary.txt" || { fail "mine: the summary does not name rec5.jpg"; cat "$work/mine/summary.txt"; }
# The post-check of a whole folder, asked for by the user, still checks every file.
"$bin/rsq-cli" postcheck "$work/mine/out" --ext jpg --end FF D9 > /dev/null
[ "$(stat -c %s "$work/mine/out/rec1.jpg")" -lt "$(stat -c %s "$work/mine/mine.jpg")" ] || fail "postcheck FOLDER did not cut rec1.jpg"

# A card image cut off in the middle of its file system: no recovered file is
# larger than the image itself.
bash "$here/../../scripts/make-card-image.sh" "$work/card.img" "$work/originals" "$bin" 2
head -c 140000 "$work/card.img" > "$work/short.img"
"$bin/rsq-cli" scan "$work/short.img" --dest "$work/short/rec" --method fast --no-postcheck --no > /dev/null 2>&1 || true
for f in "$work"/short/rec*; do
  [ -e "$f" ] || continue
  [ "$(stat -c %s "$f")" -le 140000 ] || fail "$(basename "$f") has $(stat -c %s "$f") bytes from a 140000-byte image"
done

[ $failed -eq 0 ] && echo "no data lost or replaced"
exit $failed
