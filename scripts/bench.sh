#!/usr/bin/env bash
# Runs every benchmark that was built. Figures depend on the machine and on what
# else it is doing; run on a quiet machine.
set -euo pipefail
bin=${1:-build}/bin
status=0
for b in "$bin"/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status
