#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# rsq-cli scan --sheet on a card holding two whole pictures and one cut off by
# the end of the card: the page validates as HTML, keeps the user's own
# index.html, and a real browser shows the previews and the broken tile.
# Skipped when tidy or chromium is not installed.
#
#   picture_sheet_browser_test.sh BIN_DIR     (KEEP_WORK=1 keeps the work folder to look at)
set -euo pipefail

bin=$1
for tool in tidy chromium; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT

# Two whole camera pictures on 4 KiB boundaries, then one cut off by the end of the card.
card=$work/card.img
head -c 8192 /dev/zero >"$card"
for i in 1 2 3; do
  "$bin/rsq-sample-jpeg" "$work/p$i.jpg" --seed "$i" --width $((640 + 32 * i)) --height 480
done
for i in 1 2; do
  cat "$work/p$i.jpg" >>"$card"
  size=$(stat -c %s "$card")
  truncate -s $(((size + 4095) / 4096 * 4096)) "$card"
done
head -c $(($(stat -c %s "$work/p3.jpg") / 2)) "$work/p3.jpg" >>"$card"

out=$work/out
mkdir -p "$out"
echo "my own page" >"$out/index.html"
"$bin/rsq-cli" scan "$card" --dest "$out/kaart" --method intensive --sheet --yes >"$work/scan.log" 2>&1 ||
  { cat "$work/scan.log"; exit 1; }
grep -q "^Picture sheet: $out/index-2.html (2 preview(s), 1 broken, 0 video clip(s), 0 without preview)" "$work/scan.log" ||
  { cat "$work/scan.log"; echo "the summary should name the new page"; exit 1; }
[ "$(cat "$out/index.html")" = "my own page" ] || { echo "the user's index.html was changed"; exit 1; }
page=$out/index-2.html

tidy -errors -q "$page" || { echo "the page does not validate"; exit 1; }
! grep -Eqi '<script|https?://' "$page" || { echo "the page must need no script and no network"; exit 1; }
[ "$(grep -o '<img src="index-2-thumbnails/[0-9]*\.jpg"' "$page" | wc -l)" -eq 2 ] || { echo "two previews expected"; exit 1; }
grep -q 'href="kaart3.jpg"><span>broken</span>' "$page" || { echo "the cut-off picture should show as broken"; exit 1; }
for f in "$out"/index-2-thumbnails/*.jpg; do
  [ "$(head -c 2 "$f" | od -An -tx1 | tr -d ' ')" = ffd8 ] || { echo "$f is no JPEG"; exit 1; }
  [ "$(stat -c %s "$f")" -lt 65536 ] || { echo "$f is too large for a preview"; exit 1; }
done

# The page as a browser draws it, from the file system.
shot=$work/sheet.png
timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/browser" \
  --screenshot="$shot" --window-size=1100,700 "file://$page" >/dev/null 2>&1 || true
[ -s "$shot" ] || { echo "the browser made no screenshot"; exit 1; }
# Not blank: many colours (the previews) and the broken tile's red label.
python3 - "$shot" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
pos, idat = 8, b''
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + length
assert depth == 8 and colour in (2, 6), 'unexpected PNG layout'
bpp = 3 if colour == 2 else 4
raw, stride = zlib.decompress(idat), width * bpp
rows, prev = [], bytearray(stride)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
colours, red = set(), 0
for line in rows:
    for x in range(0, stride, bpp):
        px = tuple(line[x:x + 3])
        colours.add(px)
        red += px == (0xb0, 0x00, 0x20)
print(f'screenshot {width}x{height}: {len(colours)} colours, {red} pixels of the broken label')
assert len(colours) > 1000, 'the page looks blank'
assert red > 200, 'the broken tile is not shown'
EOF
echo "picture sheet: valid, shown by the browser with its broken tile"
