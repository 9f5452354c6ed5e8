#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main job on a bundled sample: a camera card image whose pictures were
# deleted is made with the real FAT tools, and the recovery program gets them back.
set -euo pipefail

build=${1:-build}
bin=$(cd "$build/bin" && pwd)
out=$(pwd)/demo-output
rm -rf "$out"
mkdir -p "$out"

echo "Making a 128 MB FAT16 card image with 6 camera pictures, then deleting them..."
bash "$(dirname "$0")/make-card-image.sh" "$out/card.img" "$out/originals" "$bin" 6

echo
echo "Recovering with: rsq-cli scan $out/card.img --dest $out/recovered/picture"
"$bin/rsq-cli" scan "$out/card.img" --dest "$out/recovered/picture" --yes

echo
echo "Recovered files:"
ls -l "$out/recovered"
source "$(dirname "$0")/demo-verdict.sh"
read -r total whole identical < <(recovered_originals "$out/originals" "$out/recovered")
echo "$whole of $total original pictures are among the recovered files, complete and byte for byte" \
  "($identical of them with nothing after their end)."
echo "The card image is $out/card.img; the originals are in $out/originals."

# The perspective correction's part of the demo, once it is built.
if [ -f "$(dirname "$0")/demo-tiltor.sh" ]; then
  echo
  bash "$(dirname "$0")/demo-tiltor.sh" "$build"
fi
