#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of the build (as `make package` does, into a temporary folder)
# and checks it with lintian: no error. Skipped (77) where lintian or dpkg-shlibdeps is
# not installed (install-deps.sh --test installs them).
#   package_test.sh BUILD_DIR
set -uo pipefail

build=$1
command -v lintian >/dev/null && command -v dpkg-shlibdeps >/dev/null || { echo "lintian not found: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"; echo "FAILED: cpack"; exit 1
fi
deb=$(ls "$work"/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAILED: no package written"; exit 1; }
# Root runs lintian only when told that it may.
lintian --allow-root --fail-on error "$deb" >"$work/lintian.log" 2>&1
status=$?
cat "$work/lintian.log"
if [ "$status" -ne 0 ] || grep -q '^E: ' "$work/lintian.log"; then
  echo "FAILED: lintian reports errors on $(basename "$deb")"; exit 1
fi
echo "lintian: no error on $(basename "$deb")"
