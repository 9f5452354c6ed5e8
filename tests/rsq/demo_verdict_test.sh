#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo's verdict counts the original pictures that came back by their
# content, whatever the recovered files are called.
set -uo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/scripts/demo-verdict.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Three originals of different sizes, and a fourth equal to the first.
mkdir -p "$work/originals"
head -c 5000 /dev/urandom > "$work/originals/IMG_0001.JPG"
head -c 7000 /dev/urandom > "$work/originals/IMG_0002.JPG"
head -c 9000 /dev/urandom > "$work/originals/IMG_0003.JPG"

# Each case fills a folder of recovered files from the originals.
recover_renamed() {  # every picture whole, under the card's names
  cp "$work/originals/IMG_0001.JPG" "$1/kaart__MG_0001.JPG"
  cp "$work/originals/IMG_0002.JPG" "$1/kaart__MG_0002.JPG"
  cp "$work/originals/IMG_0003.JPG" "$1/kaart__MG_0003.JPG"
}
recover_numbered_with_tails() {  # numbered, two with the card's next bytes after their end
  cat "$work/originals/IMG_0003.JPG" <(head -c 512 /dev/zero) > "$1/picture1.jpg"
  cp "$work/originals/IMG_0001.JPG" "$1/picture2.jpg"
  cat "$work/originals/IMG_0002.JPG" <(head -c 700 /dev/urandom) > "$1/picture3.jpg"
}
recover_damaged() {  # one cut short, one with a changed byte, one whole
  head -c 4000 "$work/originals/IMG_0001.JPG" > "$1/a.jpg"
  cp "$work/originals/IMG_0002.JPG" "$1/b.jpg"
  printf 'X' | dd of="$1/b.jpg" bs=1 seek=3000 conv=notrunc status=none
  cp "$work/originals/IMG_0003.JPG" "$1/c.jpg"
}
recover_nothing() { :; }
recover_one_copy_of_a_pair() {  # a fourth original equal to the first: one copy stands for one
  cp "$work/originals/IMG_0001.JPG" "$work/originals/IMG_0004.JPG"
  cp "$work/originals/IMG_0001.JPG" "$1/x.jpg"
  cp "$work/originals/IMG_0002.JPG" "$1/y.jpg"
}
recover_one_file_holding_the_next() {  # the first's file runs on into the second picture
  cat "$work/originals/IMG_0001.JPG" "$work/originals/IMG_0002.JPG" > "$1/joined.jpg"
  cp "$work/originals/IMG_0002.JPG" "$1/second.jpg"
}

failed=0
# case  expected "originals whole identical"
while read -r name want; do
  rm -rf "$work/recovered" "$work/originals/IMG_0004.JPG"
  mkdir -p "$work/recovered"
  "$name" "$work/recovered"
  got=$(recovered_originals "$work/originals" "$work/recovered")
  if [ "$got" != "${want//_/ }" ]; then
    echo "FAILED: $name -> \"$got\", wanted \"${want//_/ }\""
    failed=1
  fi
done <<'EOF'
recover_renamed                     3_3_3
recover_numbered_with_tails         3_3_1
recover_damaged                     3_1_1
recover_nothing                     3_0_0
recover_one_copy_of_a_pair          4_2_2
recover_one_file_holding_the_next   3_2_1
EOF

exit "$failed"
