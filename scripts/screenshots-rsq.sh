#!/usr/bin/env bash
# Screenshots of the recovery program's windows, taken from a real X server
# (Xvfb): the main window before, during and after a run on a card image, in
# media-check mode, and the options, update, preparation, About and splash windows.
#
#   scripts/screenshots-rsq.sh [BUILD_DIR]     (default: build-rsq-ui)
# Writes docs/screenshots/rsq-*.png.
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

QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
  "$build/bin/rsq-ui-screenshots" "$build/bin" "$work/card.img" "$work/card-long.img" "$here/docs/screenshots"
