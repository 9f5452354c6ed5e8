#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tiltor-cli against a hostile but realistic user: unreachable folders, absurd settings,
# outputs that would fall on other files, pictures that cannot be corrected, interrupts.
# Every case ends with a clear message and the exit code the help text documents.
# Exit 77 (skipped): every case passed but the interrupt could not be timed.
set -uo pipefail

bin=$1
cli=$bin/tiltor-cli
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"

failed=0
fail() { echo "FAILED: $*"; failed=1; }

# expected-exit  expected-text  arguments...   (output of both streams in $out)
check() {
  local want=$1 text=$2; shift 2
  local rc
  out=$(timeout 120 "$@" 2>&1 </dev/null); rc=$?
  if [ "$rc" -ne "$want" ] || ! grep -qi -- "$text" <<<"$out"; then
    fail "$* -> exit $rc (wanted $want, text \"$text\"):"; echo "$out"
  fi
}

# The 27 lines of a settings file with the defaults; arguments LINE=VALUE replace lines.
settings() {
  local -a v=(30 59 11 10 1 1 1 0 3 0 0 100 1 1 1 1.3 1.5 0.6 0.5 1 0 0 28 "_Tiltor" 0 1 0)
  local pair
  for pair in "$@"; do v[$((${pair%%=*} - 1))]=${pair#*=}; done
  local i
  for i in "${!v[@]}"; do printf '%s\tvalue %d\n' "${v[$i]}" $((i + 1)); done
}

"$bin/tiltor_make_sample_facade" "$work/facade.jpg" 400 300 || { echo "cannot make the sample picture"; exit 1; }
settings > "$work/plain.ini"
# A black 24-bit bitmap of 64 x 48: no lines at all.
{
  printf 'BM\x36\x24\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00'
  printf '\x40\x00\x00\x00\x30\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00'
  printf '\x00\x24\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  head -c 9216 /dev/zero
} > "$work/plain.bmp"
chmod 644 "$work"/*

# --- Folders the user cannot enter (as an unprivileged user; root enters every folder) ---
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  mkdir -p "$work/closed/.config/Tiltor" "$work/open"
  settings > "$work/closed/x.ini"
  chmod 700 "$work/closed"
  chmod 777 "$work/open"
  settings > "$work/unreadable.ini"
  chmod 000 "$work/unreadable.ini"
  [ "$(id -u)" -eq 0 ] || chmod 000 "$work/closed"
  # A copy outside the build tree behaves as installed: its settings live in the user's
  # configuration folder, here one the user cannot enter.
  mkdir -p "$work/installed" && cp "$cli" "$work/installed/tiltor-cli" && chmod 755 "$work/installed"
  check 0 "Permission denied" env HOME="$work/closed" XDG_CONFIG_HOME= "${as_user[@]}" "$work/installed/tiltor-cli" \
    --info "$work/facade.jpg"
  check 0 "Permission denied" "${as_user[@]}" "$cli" --settings "$work/closed/x.ini" --info "$work/facade.jpg"
  check 2 "Cannot use" "${as_user[@]}" "$cli" --settings "$work/plain.ini" --out "$work/closed/sub" "$work/facade.jpg"
  # An unreadable settings file: one message, not two.
  check 0 "default settings are used" "${as_user[@]}" "$cli" --settings "$work/unreadable.ini" --info "$work/facade.jpg"
  [ "$(grep -oi "default" <<<"$out" | wc -l)" -eq 1 ] || fail "the unreadable settings file is reported more than once: $out"
  # The whole correction with the defaults, written where the user may write.
  check 0 "wrote" env HOME="$work/closed" XDG_CONFIG_HOME= "${as_user[@]}" "$work/installed/tiltor-cli" \
    --out "$work/open" "$work/facade.jpg"
else
  echo "skipped the unprivileged cases: no setpriv"
fi

# --- Absurd numbers in the settings file end in the defaults, not in an endless loop ---
for values in "15=nan" "15=1e308" "27=nan" "27=1e308" "15=-inf 27=inf 22=nan 19=nan"; do
  # shellcheck disable=SC2086
  settings $values > "$work/absurd.ini"
  check 0 "wrote" "$cli" --settings "$work/absurd.ini" --out "$work/absurd" --suffix "_a" "$work/facade.jpg"
done

# --- Output types that write nothing are refused with a word ---
for type in 0 8 -1 100; do
  settings "13=$type" > "$work/types.ini"
  check 2 "output type $type" "$cli" --settings "$work/types.ini" --out "$work/types" "$work/facade.jpg"
done
[ ! -e "$work/types" ] || [ -z "$(ls -A "$work/types")" ] || fail "a refused output type wrote files"

# --- Not corrected: a distinct exit code ---
check 3 "not corrected" "$cli" --settings "$work/plain.ini" --out "$work/nc" "$work/plain.bmp"
check 1 "not loaded" "$cli" --settings "$work/plain.ini" --out "$work/nc" "$work/plain.bmp" "$work/missing.jpg"

# --- Two pictures of the same name in one run: two results ---
mkdir -p "$work/a" "$work/b"
cp "$work/facade.jpg" "$work/a/x.jpg"
cp "$work/facade.jpg" "$work/b/x.jpg"
check 0 "x_Tiltor_2.jpg" "$cli" --settings "$work/plain.ini" --out "$work/same" --jobs 2 "$work/a/x.jpg" "$work/b/x.jpg"
[ -f "$work/same/x_Tiltor.jpg" ] && [ -f "$work/same/x_Tiltor_2.jpg" ] || fail "one result of two same-named pictures is lost"
# An earlier run's outputs with a suffix are replaced as before.
check 0 "wrote $work/same/x_Tiltor.jpg" "$cli" --settings "$work/plain.ini" --out "$work/same" "$work/a/x.jpg"

# --- An empty suffix never replaces another original unasked ---
check 0 "wrote" "$cli" --settings "$work/plain.ini" --out "$work/mk" --types tif "$work/facade.jpg"
mkdir -p "$work/sib"
mv "$work/mk/facade_Tiltor.tif" "$work/sib/photo.tif"
echo "the user's own photo" > "$work/sib/photo.jpg"
check 1 "--overwrite" "$cli" --settings "$work/plain.ini" --out "$work/sib" --suffix "" "$work/sib/photo.tif"
[ "$(cat "$work/sib/photo.jpg")" = "the user's own photo" ] || fail "an empty suffix replaced another original"
check 0 "wrote" "$cli" --settings "$work/plain.ini" --out "$work/sib" --suffix "" --overwrite "$work/sib/photo.tif"
[ "$(head -c 20 "$work/sib/photo.jpg" | tr -d '\0')" != "the user's own photo" ] || fail "--overwrite did not replace the file"
# The picture itself may be replaced (that is what an empty suffix is for).
cp "$work/facade.jpg" "$work/sib/self.jpg"
check 0 "wrote $work/sib/self.jpg" "$cli" --settings "$work/plain.ini" --out "$work/sib" --suffix "" "$work/sib/self.jpg"

# --- --json stays valid for a file name that is not UTF-8 and finds the file again ---
odd=$(printf '%s/odd\xff.jpg' "$work")
cp "$work/facade.jpg" "$odd"
json=$("$cli" --settings "$work/plain.ini" --out "$work/json" --json "$odd" 2>/dev/null)
validate='
import base64, json, os, sys
record = json.loads(sys.stdin.buffer.read().decode("utf-8"))
assert "\ufffd" in record["input"], record
assert base64.b64decode(record["inputBytes"]) == os.fsencode(sys.argv[1]), record
assert record["outputBytes"], record
assert all(os.path.exists(base64.b64decode(o)) for o in record["outputBytes"]), record
'
if command -v python3 >/dev/null; then
  python3 -c "$validate" "$odd" <<<"$json" || fail "--json output is not valid: $json"
fi

# --- Interrupted while writing: no temporary files are left, exit 130 ---
"$bin/tiltor_make_sample_facade" "$work/big.jpg" 4000 3000
mkdir -p "$work/int"
caught=0
for attempt in 1 2 3; do
  "$cli" --settings "$work/plain.ini" --out "$work/int" --types tif,bmp,jpg --jobs 1 "$work/big.jpg" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 3000); do
    compgen -G "$work/int/*.part*" >/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  if compgen -G "$work/int/*.part*" >/dev/null; then
    kill -INT "$pid"
    wait "$pid"; rc=$?
    caught=1
    [ "$rc" -eq 130 ] || fail "interrupted while writing: exit $rc, wanted 130"
    ! compgen -G "$work/int/*.part*" >/dev/null || fail "temporary files left after the interrupt: $(ls "$work/int")"
    break
  fi
  wait "$pid"
  rm -f "$work/int"/*
done

[ $failed -eq 0 ] || exit 1
# Every other case passed; a run whose interrupt case never ran is reported as
# skipped (77), not as passed.
if [ $caught -eq 0 ]; then
  echo "SKIPPED: the writing was never caught in progress in 3 tries; the interrupt case did not run"
  exit 77
fi
echo "all cases as expected"
exit 0
