#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# File-to-file speed of one 12-megapixel building photo: the whole tiltor-cli process
# (best of RUNS), its phases (tiltor_phase_probe), its peak memory, and the same photo
# through a library pipeline run side by side (read, gray, line segments, cubic warp,
# JPEG), with the ratio of the two. Wall times depend on what else the machine does:
# the user + system CPU time of each process is printed beside it.
#   tiltor_speed_bench [RUNS]        (environment: THREADS, passed as --threads)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-5}
source_photo=/usr/share/doc/opencv-doc/examples/data/building.jpg
python=/usr/bin/python3
if [ ! -r "$source_photo" ] || ! "$python" -c 'import cv2' 2>/dev/null; then
  echo "skipped: needs $source_photo (opencv-doc) and $python with python3-opencv"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=$work/photo.jpg
"$python" "$here/tiltor_speed_bench.d/make_photo.py" "$source_photo" "$photo"
threads=()
[ -n "${THREADS:-}" ] && threads=(--threads "$THREADS")

# Runs a command RUNS times; prints the best wall time and that run's CPU time (s) and
# the largest peak resident size (KiB) seen.
measure() {
  local best="" cpu="" peak=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
      cat "$work/err" >&2
      return 1
    }
    read -r wall user system rss <"$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then
      best=$wall
      cpu=$(awk "BEGIN{print $user + $system}")
    fi
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  echo "$best $cpu $peak"
}

mkdir -p "$work/out"
read -r ours ours_cpu ours_peak < <(measure "$here/tiltor-cli" "$photo" --out "$work/out" --jobs 1 --overwrite \
  "${threads[@]}")
read -r lib lib_cpu lib_peak < <(measure "$python" "$here/tiltor_speed_bench.d/library_pipeline.py" "$photo" \
  "$work/library.jpg")
pixels=$((4000 * 3000))
printf 'tiltor-cli file to file   %6.2f s (cpu %.2f s), peak %d MiB = %.1f bytes per pixel\n' "$ours" "$ours_cpu" \
  $((ours_peak / 1024)) "$(awk "BEGIN{print $ours_peak * 1024 / $pixels}")"
printf 'OpenCV pipeline           %6.2f s (cpu %.2f s), peak %d MiB\n' "$lib" "$lib_cpu" $((lib_peak / 1024))
printf 'ratio                     %6.2f (target at most 1.0)\n' "$(awk "BEGIN{print $ours / $lib}")"
read -r plain plain_cpu _ < <(measure "$here/tiltor-cli" "$photo" --out "$work/out" --jobs 1 --overwrite --no-refine \
  "${threads[@]}")
printf 'tiltor-cli --no-refine    %6.2f s (cpu %.2f s), ratio %.2f\n' "$plain" "$plain_cpu" \
  "$(awk "BEGIN{print $plain / $lib}")"
echo "phases of one run in one process (best of $runs, ms):"
"$here/tiltor_phase_probe" "$photo" "$work/probe.bmp" --repeat "$runs" "${threads[@]}" | sed 's/^/  /'

# Without the refinement the results must stay those the code gave before it was made
# faster (recorded on Debian 12 with its OpenCV and libjpeg-turbo, which make the photo and
# the output bytes): the line list's digest, rotation, keystone and the output picture.
"$here/tiltor_phase_probe" "$photo" "$work/reference.bmp" --no-refine --threads 2 >"$work/reference.txt"
got="$(grep -E '^(rotation|keystone|digest)' "$work/reference.txt" | tr '\n' ' ')$(md5sum <"$work/reference.jpg" | cut -d' ' -f1)"
expected="rotation -0.014166897123702036 keystone 0.099164000000000016 digest 0e94185931425210 5402e514752d1a14b039eae9dca46c05"
if [ "$got" = "$expected" ]; then
  echo "results without the refinement: the same as the recorded reference"
else
  echo "results without the refinement differ from the recorded reference:"
  echo "  got      $got"
  echo "  expected $expected"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
