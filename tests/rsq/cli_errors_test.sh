#!/usr/bin/env bash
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
# expected-exit  expected-text  arguments...
check() {
  local want=$1 text=$2; shift 2
  local out rc
  out=$("$bin/rsq-cli" "$@" 2>&1 </dev/null); rc=$?
  if [ "$rc" -ne "$want" ] || ! grep -qi -- "$text" <<<"$out"; then
    echo "FAILED: rsq-cli $* -> exit $rc (wanted $want, text \"$text\"):"; echo "$out"; failed=1
  fi
}

check 2 "cannot open"          scan "$work/missing.img" --dest "$work/out/x"
check 2 "Kan formatlist niet"  scan "$work/blank.img" --dest "$work/out/x" --formatlist "$work/bad-list.xml"
check 1 "Unknown picture type" scan "$work/blank.img" --dest "$work/out/x" --type BMP
check 1 "max-size"             scan "$work/blank.img" --dest "$work/out/x" --max-size 0
check 4 "intensive"            scan "$work/blank.img" --dest "$work/out/x" --no
check 0 "Pictures recovered: 0" scan "$work/blank.img" --dest "$work/out/x" --method intensive
if [ "$(id -u)" -ne 0 ]; then
  check 2 "not writable"       scan "$work/blank.img" --dest "$work/readonly/x" --method intensive
fi
check 2 "Cannot decipher"      formatlist check "$work/blank.img"
[ $failed -eq 0 ] && echo "all refusals as expected"
exit $failed
