#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages needed to build, test and run the demo (tidy and
# chromium check the picture sheet rsq-cli writes; ddrescuelog and a FUSE source
# check the map and the copy of rsq-cli image).
# Only packages that are missing are installed, so a second run is quick.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libjpeg62-turbo-dev libtiff-dev zlib1g-dev libpng-dev
  libheif-dev libheif-examples
  libpugixml-dev libssl-dev libcurl4-openssl-dev
  libcli11-dev libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n
  liblensfun-dev liblensfun-data-v1
  dosfstools mtools exfatprogs ntfs-3g ffmpeg
  clang libclang-rt-14-dev clang-format clang-tidy
  xvfb xauth
  tidy chromium
  help2man desktop-file-utils appstream dpkg-dev file
  gddrescue python3-fusepy fuse3
)

# Only the benchmarks need these (install-deps.sh --bench): OpenCV's Python module measures
# how upright the corrected buildings stand and runs the pipeline the file-to-file speed is
# compared with; the building photographs come from opencv-doc, palapeli-data and lifeograph.
bench_packages=(
  python3-opencv opencv-doc palapeli-data lifeograph
)
if [ "${1:-}" = "--bench" ]; then
  packages+=("${bench_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
