#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages one purpose needs; only those missing, so a second run is
# quick. Purposes can be combined.
#   install-deps.sh           build and run both programs, `make demo`, `make package`
#   install-deps.sh --test    the above, and what the tests, the checks and the screenshots use
#   install-deps.sh --bench   the above, and what the benchmarks use
set -euo pipefail

# Building and running: compilers, the libraries the programs link, Qt's translation tools and
# its own translations, help2man for the manual pages, the FAT tools the demo makes its card
# image with, and dpkg-shlibdeps for `make package`. GoogleTest: the build configures its tests.
build_packages=(
  build-essential cmake ninja-build pkg-config
  libjpeg62-turbo-dev libtiff-dev zlib1g-dev libpng-dev libheif-dev
  libpugixml-dev libssl-dev libcurl4-openssl-dev libcli11-dev libgtest-dev
  qt6-base-dev qt6-l10n-tools qt6-translations-l10n
  liblensfun-dev liblensfun-data-v1
  help2man dosfstools mtools dpkg-dev file
)

# The tests and checks (install-deps.sh --test, `make test`):
#  - heif-enc makes the phone pictures; exFAT, NTFS and ffmpeg's clips make the card images
#    of the real-file and media tests;
#  - tidy and chromium check the picture sheet rsq-cli writes;
#  - ddrescuelog, a FUSE file system (python3-fusepy, fuse3) check the map and the copy of
#    rsq-cli image from a failing source;
#  - desktop-file-validate, appstreamcli and lintian check the installed files and the package;
#  - clang and its runtime build the fuzzers, clang-format and clang-tidy check the code;
#  - Xvfb and openbox run the windows for the screenshots.
test_packages=(
  libheif-examples exfatprogs ntfs-3g ffmpeg
  tidy chromium
  gddrescue python3-fusepy fuse3
  desktop-file-utils appstream lintian
  clang libclang-rt-14-dev clang-format clang-tidy
  xvfb xauth openbox
)

# The benchmarks (install-deps.sh --bench, `make bench`): Google Benchmark; OpenCV's Python
# module measures how upright the corrected buildings stand and runs the pipeline the
# file-to-file speed is compared with; the building photographs come from opencv-doc,
# palapeli-data and lifeograph.
bench_packages=(
  libbenchmark-dev python3-opencv opencv-doc palapeli-data lifeograph
)

packages=("${build_packages[@]}")
for purpose in "$@"; do
  case "$purpose" in
    --test) packages+=("${test_packages[@]}") ;;
    --bench) packages+=("${bench_packages[@]}") ;;
    *) echo "install-deps.sh: unknown purpose $purpose (--test, --bench)" >&2; exit 2 ;;
  esac
done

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
