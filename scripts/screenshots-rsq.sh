#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of the recovery program's windows, taken from a real X server
# (Xvfb, with the openbox window manager when it is installed, so that windows
# have their frames and are placed as on a desktop): the main window before,
# during and after a run on a card image, in media-check mode, the question when
# it is closed during a run, the copy of a card into an image (begun and gone on
# with), and the options, destination, help, update,
# preparation, About and splash windows, and the window of found pictures.
#
#   scripts/screenshots-rsq.sh [BUILD_DIR]     (default: build-rsq-ui)
# Writes docs/screenshots/rsq-*.png, or into the folder named by RSQ_SHOTS_OUT. The window
# speaks the desktop's language: RSQ_SHOTS_LANGUAGE=nl (the default) takes the pictures
# under a Dutch desktop, RSQ_SHOTS_LANGUAGE=en under an English one and names them
# rsq-*-en.png.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rsq-ui}
cmake --build "$build" --target RSQ rsq-ui-screenshots rsq-sample-jpeg -j1 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$here/scripts/make-card-image.sh" "$work/card.img" "$work/originals" "$build/bin" 6
# A long card: the same card followed by empty space, so that a run can be seen on its way.
cp --sparse=always "$work/card.img" "$work/card-long.img"
truncate -s 6G "$work/card-long.img"

language=${RSQ_SHOTS_LANGUAGE:-nl}
out=${RSQ_SHOTS_OUT:-$here/docs/screenshots}
shots=$out
[ "$language" = nl ] || shots=$work/shots
mkdir -p "$shots" "$out"
locale=nl_NL.UTF-8
[ "$language" = nl ] || locale=en_US.UTF-8

LANG=$locale LC_ALL= LC_MESSAGES= LANGUAGE= QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  if command -v openbox >/dev/null; then openbox & wm=$!; sleep 1; fi
  status=0
  "$@" || status=$?
  if [ -n "${wm:-}" ]; then kill "$wm"; fi
  exit "$status"' screenshots \
  "$build/bin/rsq-ui-screenshots" "$build/bin" "$work/card.img" "$work/card-long.img" "$shots"

if [ "$language" != nl ]; then
  for shot in "$shots"/*.png; do
    cp "$shot" "$out/$(basename "$shot" .png)-$language.png"
  done
fi
