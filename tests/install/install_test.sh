#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix, as `make install` does, and checks what a
# user of the installed programs meets: the command lines on the PATH finding their files,
# the settings kept in the user's folders and never beside the program, the manual pages,
# the desktop entries and the software-centre descriptions (with their validators when
# installed). Skipped (77) where dpkg does not exist: the layout is Debian's.
#   install_test.sh BUILD_DIR SOURCE_DIR "rsq;tiltor" GUI(ON/OFF)
set -uo pipefail

build=$1 source=$2 programs=$3 gui=$4
command -v dpkg >/dev/null || { echo "dpkg not found: skipped"; exit 77; }
has() { [[ ";$programs;" == *";$1;"* ]]; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failed=0
fail() { echo "FAILED: $*"; failed=1; }

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"; echo "FAILED: cmake --install"; exit 1
fi
# A user of the installed programs: own home, no XDG variables, no program folder on the PATH.
export HOME=$work/home
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CONFIG_DIRS
export PATH=$prefix/bin:/usr/bin:/bin
export QT_QPA_PLATFORM=offscreen

[ -z "$(find "$prefix" -name .build-tree)" ] || fail "the build-tree marker was installed"

commands=() windows=() pages=() entries=()
if has rsq; then commands+=(rsq-cli); pages+=(rsq-cli); fi
if has tiltor; then commands+=(tiltor-cli); pages+=(tiltor-cli); fi
if [ "$gui" = ON ]; then
  if has rsq; then windows+=(RSQ); pages+=(RSQ); entries+=(io.github.phototools.rsq); fi
  if has tiltor; then windows+=(Tiltor); pages+=(Tiltor); entries+=(io.github.phototools.tiltor); fi
fi

# The four programs: command lines answer --help from the PATH, windows are executable.
for c in "${commands[@]}"; do
  out=$(cd "$work" && timeout 30 "$c" --help 2>&1) || fail "$c --help: $out"
  grep -q "Usage: $c" <<<"$out" || fail "$c --help shows no usage: $out"
done
for w in "${windows[@]}"; do
  [ -x "$prefix/bin/$w" ] || fail "bin/$w is missing or not executable"
done

# rsq-cli, run through its link in bin, finds rsq.conf and the format list in its own folder.
if has rsq; then
  list=$(find "$prefix" -path '*/rsq/formatlist.xml' | head -n1)
  [ -n "$list" ] || fail "the format list was not installed"
  if [ -n "$list" ]; then
    out=$(rsq-cli formatlist decrypt "$list" - 2>&1) || fail "rsq-cli cannot decipher its installed list: $out"
    grep -q "<formatlist" <<<"$out" || fail "the deciphered list is not XML: ${out:0:200}"
  fi
  # A picture in an otherwise empty image: the installed list recognises it.
  { head -c 65536 /dev/zero; cat "$source/resources/tiltor/facade.jpg"; head -c 131072 /dev/zero; } >"$work/card.img"
  out=$(rsq-cli scan "$work/card.img" --dest "$work/rescued/card" --method intensive 2>&1) ||
    fail "rsq-cli scan with the installed list: $out"
  [ -s "$work/rescued/card1.jpg" ] || fail "rsq-cli recovered no picture: $out"
fi

# tiltor-cli reads the window's settings: the user's own, else the defaults for every
# user in $XDG_CONFIG_DIRS, else the built-in ones. The suffix shows which were read.
if has tiltor; then
  suffixed() {  # settings file, suffix: a default settings file with another suffix (a tab ends it)
    mkdir -p "$(dirname "$1")"
    printf '30\n59\n11\n10\n1\n1\n1\n0\n3\n0\n0\n100\n1\n1\n1\n1.3\n1.5\n0.6\n0.5\n1\n1\n0\n28\n%s\t\n0\n1\n0\n' "$2" >"$1"
  }
  correct() {  # expected output name
    rm -rf "$work/out"; mkdir -p "$work/out"
    out=$(timeout 120 tiltor-cli "$source/resources/tiltor/facade.jpg" --out "$work/out" 2>&1)
    [ -f "$work/out/$1" ] || fail "tiltor-cli wrote $(ls "$work/out") instead of $1: $out"
  }
  correct facade_Tiltor.jpg
  export XDG_CONFIG_DIRS=$work/site
  suffixed "$work/site/Tiltor/Tiltor.ini" _site
  correct facade_site.jpg
  suffixed "$HOME/.config/Tiltor/Tiltor.ini" _own
  correct facade_own.jpg
  rm -f "$HOME/.config/Tiltor/Tiltor.ini"
  unset XDG_CONFIG_DIRS
fi

# The installed window corrects a picture from its command line and exits; it writes its
# settings into ~/.config/Tiltor, never beside itself (even though root could write there).
if [ "$gui" = ON ] && has tiltor; then
  out=$(TILTOR_NO_SPLASH=1 timeout 120 Tiltor "$source/resources/tiltor/facade.jpg" "$work/window.jpg" 2>&1) ||
    fail "Tiltor picture destination: $out"
  [ -f "$work/window_Tiltor.jpg" ] || [ -f "$work/window.jpg" ] || fail "the window wrote no picture: $out"
  [ -f "$HOME/.config/Tiltor/Tiltor.ini" ] || fail "the window kept no settings in ~/.config/Tiltor"
  [ -z "$(find "$prefix" -name Tiltor.ini)" ] || fail "the window wrote its settings beside itself"
fi

# Manual pages: present, about the installed command (not a build path), and clean for man.
# They are installed compressed; each is read from an uncompressed copy.
for p in "${pages[@]}"; do
  page=$work/$p.1
  if [ ! -s "$prefix/share/man/man1/$p.1.gz" ]; then fail "man page $p(1).gz missing"; continue; fi
  gzip -dc "$prefix/share/man/man1/$p.1.gz" >"$page" || fail "man page $p(1) is not gzip"
  grep -q "$build" "$page" && fail "man page $p(1) names the build folder"
  head -n 20 "$page" | grep -qi "^\.TH \"*$p\"* " || fail "man page $p(1) has no title line for $p"
  if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "man page $p(1): $warnings"
  fi
done
if has rsq && [ -s "$work/rsq-cli.1" ]; then
  for sub in scan mediacheck info postcheck formatlist; do
    grep -q "rsq-cli $sub" "$work/rsq-cli.1" || fail "rsq-cli(1) does not describe $sub"
  done
fi

# Desktop entries: one main category, the types they open, a program that exists, valid.
main='AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility'
for e in "${entries[@]}"; do
  entry=$prefix/share/applications/$e.desktop
  if [ ! -f "$entry" ]; then fail "desktop entry $e missing"; continue; fi
  count=$(grep '^Categories=' "$entry" | tr ';=' '\n\n' | grep -cxE "$main")
  [ "$count" -eq 1 ] || fail "$e.desktop has $count main categories"
  grep -q '^MimeType=.' "$entry" || fail "$e.desktop declares no MimeType"
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$exec" ] || fail "$e.desktop starts $exec, which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -n "$(find "$prefix/share/icons" -name "$icon.png")" ] || fail "$e.desktop: icon $icon not installed"
  metainfo=$prefix/share/metainfo/$e.metainfo.xml
  [ -f "$metainfo" ] || { fail "metainfo of $e missing"; continue; }
  grep -q "<launchable type=\"desktop-id\">$e.desktop</launchable>" "$metainfo" || fail "$metainfo launches no $e.desktop"
  [ "$icon" = "$e" ] || fail "$e.desktop: icon $icon is not named like the entry"
  grep -q "<icon type=\"stock\">$e</icon>" "$metainfo" || fail "$metainfo names another icon than $e"
  if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $e.desktop: $out"
    [ -z "$out" ] || fail "desktop-file-validate $e.desktop: $out"
  fi
  if command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || fail "appstreamcli validate $metainfo: $out"
    ! grep -q '^[EWIP]: ' <<<"$out" || fail "appstreamcli validate --pedantic $metainfo: $out"
  fi
done
if [ "$gui" = ON ] && has tiltor; then
  for type in image/jpeg image/tiff image/bmp image/png image/heif image/heic; do
    entry=$prefix/share/applications/io.github.phototools.tiltor.desktop
    grep -q "^MimeType=.*$type;" "$entry" || fail "$(basename "$entry") lacks $type"
  done
fi

[ "$failed" -eq 0 ] && echo "installed programs, manual pages, desktop entries and metainfo: all good"
exit "$failed"
