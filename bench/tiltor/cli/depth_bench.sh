#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# File-to-file time and peak memory of tiltor-cli on one 24-megapixel building picture,
# as an 8-bit TIFF and as a 16-bit TIFF written at 16 bits (best wall time of RUNS, the
# largest peak resident size seen). Targets: the 16-bit run within 1.5 times the 8-bit
# time, and at most 14 bytes per pixel above its peak memory.
#   tiltor_depth_bench [RUNS]        (environment: THREADS, passed as --threads)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=${1:-3}
width=5656
height=4242
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/tiltor_make_building_tiffs" "$width" "$height" "$work/eight.tif" "$work/sixteen.tif"
threads=()
[ -n "${THREADS:-}" ] && threads=(--threads "$THREADS")
: >"$work/settings.ini"

# Prints the best wall time (s), that run's CPU time (s) and the largest peak resident
# size (KiB) of RUNS runs of tiltor-cli on one picture.
measure() {
  local best="" cpu="" peak=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$here/tiltor-cli" "$1" --out "$work/out" --types tif \
      --settings "$work/settings.ini" --jobs 1 --overwrite "${threads[@]}" >/dev/null 2>"$work/err" || {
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
read -r t8 cpu8 rss8 < <(measure "$work/eight.tif")
read -r t16 cpu16 rss16 < <(measure "$work/sixteen.tif")
pixels=$((width * height))
printf 'picture                %d x %d (%.1f MP)\n' "$width" "$height" "$(awk "BEGIN{print $pixels / 1e6}")"
printf ' 8-bit TIFF to TIFF    %6.2f s (cpu %.2f s), peak %d MiB = %.1f bytes per pixel\n' "$t8" "$cpu8" \
  $((rss8 / 1024)) "$(awk "BEGIN{print $rss8 * 1024 / $pixels}")"
printf '16-bit TIFF to TIFF    %6.2f s (cpu %.2f s), peak %d MiB = %.1f bytes per pixel\n' "$t16" "$cpu16" \
  $((rss16 / 1024)) "$(awk "BEGIN{print $rss16 * 1024 / $pixels}")"
printf 'time ratio             %6.2f (target at most 1.5)\n' "$(awk "BEGIN{print $t16 / $t8}")"
printf 'memory above 8-bit     %6.1f bytes per pixel (target at most 14)\n' \
  "$(awk "BEGIN{print ($rss16 - $rss8) * 1024 / $pixels}")"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
