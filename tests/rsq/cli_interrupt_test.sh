#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl+C ends rsq-cli at once at a question, and stops the post-check after the
# file in hand with a report of what is left; both end with exit 130. A stop
# during the search or the post-check of a scan with --sheet ends the run
# without a picture sheet.
set -uo pipefail

bin=$1
python=$(command -v python3) || { echo "python3 is needed to drive a terminal; skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Runs the command on a pseudo-terminal, waits for the question, types Ctrl+C and
# prints what the program wrote and "exit N" (or "still running").
cat > "$work/ctrl_c_at_question.py" <<'PY'
import os, pty, select, signal, sys, time

pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
out = b""

def read_for(seconds):
    global out
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                return
            if not data:
                return
            out += data
        if b"[O]K or [C]ancel?" in out and not asked[0]:
            return

asked = [False]
read_for(60)
if b"[O]K or [C]ancel?" not in out:
    print(out.decode(errors="replace"))
    print("no question asked")
    os.kill(pid, signal.SIGKILL)
    sys.exit(0)
asked[0] = True
os.write(fd, b"\x03")
status = None
end = time.time() + 10
while time.time() < end and status is None:
    done, st = os.waitpid(pid, os.WNOHANG)
    if done:
        status = st
    else:
        read_for(0.2)
read_for(0.5)
print(out.decode(errors="replace"))
if status is None:
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    print("still running")
else:
    print("exit %d" % os.waitstatus_to_exitcode(status))
PY

# Questions: the fast search offering the intensive one on a medium without a
# file system, and the free-space question when the source is larger than the
# room at the destination (a sparse image that claims 8 TB).
truncate -s 1M "$work/blank.img"
truncate -s 8T "$work/huge.img" 2>/dev/null || truncate -s 1T "$work/huge.img"
for source in blank.img huge.img; do
  result=$("$python" "$work/ctrl_c_at_question.py" "$bin/rsq-cli" scan "$work/$source" --dest "$work/out/$source" 2>&1)
  if ! grep -q "^exit 130" <<<"$result" || grep -q "Pictures recovered" <<<"$result"; then
    if [ "$source" = huge.img ] && grep -q "no question asked" <<<"$result"; then
      continue  # the destination has room even for this image
    fi
    echo "FAILED: Ctrl+C at the question of a scan of $source did not end the program with 130:"
    echo "$result"; failed=1
  fi
done

# The post-check of a folder of large recovered files, stopped once it has cut
# its first file: the files it checked are cut whole, the others untouched.
# Each file takes a few milliseconds, so the folder is large enough that the
# check is still running when the signal arrives, even on a loaded machine.
mkdir -p "$work/cut"
count=2000
for i in $(seq 1 $count); do
  printf '\xff\xd8\xff\xe0\x00\x07pictu\xff\xd9' > "$work/cut/rec$i.jpg"
done
truncate -s 32M "$work"/cut/*.jpg  # zeros after the end marker, sparse
"$bin/rsq-cli" postcheck "$work/cut" --ext jpg --end FF D9 > "$work/report" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  [ -n "$(find "$work/cut" -name '*.jpg' -size 13c -print -quit)" ] && break
  sleep 0.05
done
kill -INT $pid
wait $pid; rc=$?
cut=$(find "$work/cut" -name '*.jpg' -size 13c | wc -l)
whole=$(find "$work/cut" -name '*.jpg' -size 32M | wc -l)
if [ $rc -ne 130 ] || [ $((cut + whole)) -ne $count ] || [ "$whole" -eq 0 ] ||
   ! grep -q "Post-check stopped: $cut file(s) checked, $whole left unchecked" "$work/report"; then
  echo "FAILED: Ctrl+C during the post-check: exit $rc, $cut files cut, $whole untouched; report:"
  tail -3 "$work/report"; failed=1
fi

# scan --sheet stopped during its post-check. With --plain every file is
# post-checked, and each prints a line. The driver stops reading stdout once the
# first of those lines arrives: the program then blocks on the full pipe with
# most files still unchecked, so the signal surely comes during the post-check.
cat > "$work/stop_in_postcheck.py" <<'PY'
import os, signal, subprocess, sys, time
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
out = b""
while b"Post-check: " not in out:
    data = os.read(p.stdout.fileno(), 4096)
    if not data:
        break
    out += data
p.send_signal(signal.SIGINT)
sent = time.monotonic()
out += p.stdout.read()
code = p.wait()
sys.stdout.write(out.decode(errors="replace"))
print("exit %d after %.2f s" % (code, time.monotonic() - sent))
PY
python3 - "$work/many.img" <<'PY'
import sys
# 4,000 small JPEGs one after the other, each ending early in its two sectors.
slot = bytearray(b"\x11" * 1024)
slot[0:20] = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
slot[20:22] = b"\xff\xd9"
open(sys.argv[1], "wb").write(bytes(slot) * 4000)
PY
result=$("$python" "$work/stop_in_postcheck.py" "$bin/rsq-cli" scan "$work/many.img" --dest "$work/sheet/rec" \
  --method intensive --plain --names numbered --sheet --yes)
left=$(sed -n 's/^Post-check stopped: [0-9]* file(s) checked, \([0-9]*\) left unchecked.*/\1/p' <<<"$result")
if ! grep -q "^exit 130 " <<<"$result" || [ -z "$left" ] || [ "$left" -eq 0 ] ||
   ! grep -q "^No picture sheet: the run was stopped" <<<"$result" ||
   compgen -G "$work/sheet/index*" >/dev/null; then
  echo "FAILED: Ctrl+C during the post-check of scan --sheet:"
  grep -v "^Post-check: rec" <<<"$result"; ls "$work/sheet" | grep -v '^rec' ; failed=1
fi

# scan --sheet stopped during the search: a whole card of 1 TB (sparse) with a
# few pictures at its start, far from done when the first progress line comes.
truncate -s 1T "$work/big.img"
dd if="$work/many.img" of="$work/big.img" bs=1M count=1 conv=notrunc status=none
cat > "$work/stop_in_search.py" <<'PY'
import os, signal, subprocess, sys, time
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
err = b""
while b"sector " not in err:
    data = os.read(p.stderr.fileno(), 4096)
    if not data:
        break
    err += data
p.send_signal(signal.SIGINT)
sent = time.monotonic()
out, rest = p.communicate()
sys.stdout.write(out.decode(errors="replace"))
print("exit %d after %.2f s" % (p.returncode, time.monotonic() - sent))
PY
result=$("$python" "$work/stop_in_search.py" "$bin/rsq-cli" scan "$work/big.img" --dest "$work/sheet2/rec" \
  --method intensive --names numbered --sheet --yes)
if ! grep -q "^exit 130 " <<<"$result" || ! grep -q "^The search was stopped" <<<"$result" ||
   ! grep -q "^No picture sheet: the run was stopped" <<<"$result" || compgen -G "$work/sheet2/index*" >/dev/null; then
  echo "FAILED: Ctrl+C during the search of scan --sheet:"
  grep -v "^Post-check: rec" <<<"$result"; failed=1
fi

[ $failed -eq 0 ] && echo "Ctrl+C handled as expected"
exit $failed
