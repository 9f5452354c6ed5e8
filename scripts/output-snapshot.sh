#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Records what both programs write for a fixed set of runs, so that a change meant to
# keep behaviour can be checked byte for byte: run it once with the binaries before
# the change and once after, then compare the two folders with `diff -r`.
#
#   output-snapshot.sh BIN_DIR CARD_DIR PICTURE_DIR OUT_DIR
#
# CARD_DIR holds card images (*.img, e.g. the ones bench/rsq/real_cards.py leaves in
# its work folder); every one is searched with both types, both methods, plain
# carving, numbered names and the picture sheet. PICTURE_DIR holds pictures (searched
# recursively for JPEG, TIFF, PNG, BMP and HEIF) that tiltor-cli corrects with and
# without the refinement, writing JPEG, TIFF and BMP, and describes with --info.
# For every run OUT_DIR keeps the messages (without the progress lines) and a list of
# the files written: name, size, modification time and checksum.
set -euo pipefail

bin=$(realpath "$1")
cards=$(realpath "$2")
pictures=$(realpath "$3")
out=$4
mkdir -p "$out"
out=$(realpath "$out")
# A fixed work folder: the messages name the destination, and must name the same one
# in both snapshots.
work=${TMPDIR:-/tmp}/output-snapshot
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# Lists a folder's files with what identifies their content and dates. A file the run
# gave no date of its own (modified at or after START, in seconds) is marked "new".
manifest() {
  local start=$2
  (cd "$1" && find . -type f -printf '%P\t%s\t%T@\t%TY-%Tm-%Td %TH:%TM:%TS\n' | sort |
    while IFS=$'\t' read -r name size epoch time; do
      [ "${epoch%.*}" -ge "$start" ] && time=new
      printf '%s\t%s\t%s\t%s\n' "$name" "$size" "${time%.*}" "$(md5sum <"$name" | cut -d' ' -f1)"
    done)
}

# Progress lines end in carriage returns; timings differ from run to run.
messages() {
  tr '\r' '\n' | grep -a -v -E '[0-9]+ ?%|seconds|[0-9]+(\.[0-9]+)? s\b|MB/s' || true
}

record() {
  local name=$1
  shift
  rm -rf "$work/run"
  mkdir -p "$work/run"
  local rc=0 start
  start=$(date +%s)
  (cd "$work/run" && "$@") >"$work/stdout" 2>"$work/stderr" || rc=$?
  {
    echo "exit $rc"
    messages <"$work/stdout"
    echo "--- stderr"
    messages <"$work/stderr"
  } >"$out/$name.log"
  manifest "$work/run" "$start" >"$out/$name.files"
}

for image in "$cards"/*.img; do
  card=$(basename "$image" .img)
  for type in Auto JPG; do
    record "$card-$type-fast" "$bin/rsq-cli" scan "$image" --dest "$work/run/card" --type "$type" --yes --sheet
    record "$card-$type-intensive" "$bin/rsq-cli" scan "$image" --dest "$work/run/card" --type "$type" --yes \
      --method intensive
    record "$card-$type-plain" "$bin/rsq-cli" scan "$image" --dest "$work/run/card" --type "$type" --yes --plain
  done
  record "$card-numbered" "$bin/rsq-cli" scan "$image" --dest "$work/run/card" --type Auto --yes --names numbered
  record "$card-thumbnails-with" "$bin/rsq-cli" scan "$image" --dest "$work/run/card" --type JPG --yes \
    --thumbnails with
  record "$card-info" "$bin/rsq-cli" info "$image"
  record "$card-mediacheck" "$bin/rsq-cli" mediacheck "$image"
done

mapfile -d '' files < <(find "$pictures" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.tif' \
  -o -iname '*.tiff' -o -iname '*.png' -o -iname '*.bmp' -o -iname '*.heic' -o -iname '*.heif' -o -iname '*.hif' \) \
  -print0 | sort -z)
settings=$work/Tiltor.ini
: >"$settings"
record tiltor-refined "$bin/tiltor-cli" --settings "$settings" --out "$work/run" --types jpg,tif,bmp --suffix _c \
  --json --jobs 1 "${files[@]}"
record tiltor-estimate "$bin/tiltor-cli" --settings "$settings" --out "$work/run" --types jpg,tif,bmp --suffix _c \
  --json --jobs 1 --no-refine "${files[@]}"
record tiltor-info "$bin/tiltor-cli" --settings "$settings" --info "${files[@]}"
echo "snapshot in $out"
