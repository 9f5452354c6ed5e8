#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# rsq-cli refuses bad input with a clear message and a non-zero exit code.
set -uo pipefail

bin=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
truncate -s 1M "$work/blank.img"
printf 'not a list' > "$work/bad-list.xml"
mkdir -p "$work/readonly"
chmod a-w "$work/readonly"

failed=0
runas=()  # a command to run rsq-cli through, for the checks that need an ordinary user
# expected-exit  expected-text  arguments...
check() {
  local want=$1 text=$2; shift 2
  local out rc
  out=$(timeout 60 "${runas[@]}" "$bin/rsq-cli" "$@" 2>&1 </dev/null); rc=$?
  if [ "$rc" -ne "$want" ] || ! grep -qi -- "$text" <<<"$out"; then
    echo "FAILED: rsq-cli $* -> exit $rc (wanted $want, text \"$text\"):"; echo "$out"; failed=1
  fi
}

check 2 "cannot open"          scan "$work/missing.img" --dest "$work/out/x"
check 2 "format list cannot be loaded" scan "$work/blank.img" --dest "$work/out/x" --formatlist "$work/bad-list.xml"
check 1 "Unknown picture type" scan "$work/blank.img" --dest "$work/out/x" --type BMP
check 1 "max-size"             scan "$work/blank.img" --dest "$work/out/x" --max-size 0
check 4 "intensive"            scan "$work/blank.img" --dest "$work/out/x" --no
check 0 "Pictures recovered: 0" scan "$work/blank.img" --dest "$work/out/x" --method intensive
if [ "$(id -u)" -ne 0 ]; then
  check 2 "not writable"       scan "$work/blank.img" --dest "$work/readonly/x" --method intensive
fi
check 2 "Cannot decipher"      formatlist check "$work/blank.img"

# Every command-line error ends with 1, as documented, whatever kind it is.
check 1 "convert"              scan "$work/blank.img" --dest "$work/out/x" --max-size abc
check 1 "not expected"         scan "$work/blank.img" --dest "$work/out/x" --bogus
check 1 "slow"                 scan "$work/blank.img" --dest "$work/out/x" --method slow
check 1 "SOURCE is required"   scan --dest "$work/out/x"
check 1 "--dest is required"   scan "$work/blank.img"
check 1 "excludes"             scan "$work/blank.img" --dest "$work/out/x" --yes --no
check 1 "subcommand"           formatlist
check 1 "--end"                postcheck "$work" --ext jpg
check 0 "every second start"   scan --help

# A format list is small: anything larger is refused before it is read whole,
# and a device that never ends is read only up to that bound.
truncate -s 40M "$work/card.img"
check 2 "more than 8 MB"       formatlist check /dev/zero
check 2 "more than 8 MB"       scan "$work/blank.img" --dest "$work/out/x" --formatlist /dev/zero
check 2 "larger than 8 MB"     formatlist check "$work/card.img"
check 2 "larger than 8 MB"     scan "$work/blank.img" --dest "$work/out/x" --formatlist "$work/card.img"
check 2 "larger than 8 MB"     formatlist encrypt "$work/card.img" "$work/list.out"
check 2 "more than 8 MB"       formatlist decrypt /dev/zero -

# Base names that would give hidden files or names the file system cannot take
# are refused before anything is written.
long=$(printf 'n%.0s' $(seq 300))
for dest in "$work/names/." "$work/names/.." "." ".." "$work/names/"; do
  check 2 "needs a base name"  scan "$work/blank.img" --dest "$dest" --method intensive
done
check 2 "starts with a dot"    scan "$work/blank.img" --dest "$work/names/.card" --method intensive
check 2 "too long"             scan "$work/blank.img" --dest "$work/names/$long" --method intensive
if [ -n "$(ls -A "$work/names" 2>/dev/null)" ] || ls -A . | grep -q '^\.[0-9]'; then
  echo "FAILED: a refused destination left files:"; ls -la "$work/names" .; failed=1
fi

# A source shorter than one sector is too small, not an absent medium.
for size in 0 1 511; do
  truncate -s "$size" "$work/tiny$size.img"
  check 2 "too small to hold a sector" mediacheck "$work/tiny$size.img"
done

# The post-check says what is wrong with its folder instead of finding no files.
check 2 "is not a folder"      postcheck "$work/blank.img" --ext jpg --end FF D9
check 2 "does not exist"       postcheck "$work/absent" --ext jpg --end FF D9
mkdir -p "$work/locked"
printf '\xff\xd8\xff\xd9junk' > "$work/locked/a1.jpg"
chmod 755 "$work"
chmod 311 "$work/locked"  # may be entered but not listed
if [ "$(id -u)" -eq 0 ]; then
  runas=(setpriv --reuid=65534 --regid=65534 --clear-groups)  # root lists any folder
fi
if [ "$(id -u)" -ne 0 ] || command -v setpriv >/dev/null; then
  check 2 "cannot be read"     postcheck "$work/locked" --ext jpg --end FF D9
fi
runas=()
chmod 755 "$work/locked"
[ "$(stat -c %s "$work/locked/a1.jpg")" -eq 8 ] || { echo "FAILED: the unreadable folder's file was touched"; failed=1; }

# "-" is standard output for enciphering as for deciphering.
(
  cd "$work" || exit 1
  "$bin/rsq-cli" formatlist decrypt "$bin/formatlist.xml" - > plain.xml &&
  "$bin/rsq-cli" formatlist encrypt plain.xml - > again.xml &&
  [ ! -e ./- ] && "$bin/rsq-cli" formatlist decrypt again.xml - | cmp -s - plain.xml
) || { echo "FAILED: formatlist encrypt ... - did not write the enciphered list to standard output"; failed=1; }
[ $failed -eq 0 ] && echo "all refusals as expected"
exit $failed
