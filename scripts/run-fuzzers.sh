#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs each libFuzzer target of a fuzz build for a bounded time, starting from its seed
# corpus, and fails when any of them finds a crash, a hang or a leak.
#   scripts/run-fuzzers.sh FUZZ_BUILD_DIR [SECONDS_EACH]
# The build directory must be configured with clang and -DBUILD_FUZZERS=ON and its
# target `fuzzers` built.
set -euo pipefail

build=${1:?usage: run-fuzzers.sh FUZZ_BUILD_DIR [SECONDS_EACH]}
seconds=${2:-60}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  local fuzzer=$1 seeds=$2
  if [ ! -x "$bin/$fuzzer" ]; then
    echo "run-fuzzers: $bin/$fuzzer is missing (configure with clang and -DBUILD_FUZZERS=ON)" >&2
    return 1
  fi
  mkdir -p "$work/$fuzzer/corpus" "$work/$fuzzer/artifacts"
  "$bin/$seeds" "$work/$fuzzer/corpus"
  echo "== $fuzzer for ${seconds}s"
  if ! "$bin/$fuzzer" "$work/$fuzzer/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/$fuzzer/artifacts/" 2>"$work/$fuzzer/log"; then
    tail -n 60 "$work/$fuzzer/log" >&2
    mkdir -p fuzz-artifacts && cp -r "$work/$fuzzer/artifacts/." fuzz-artifacts/ || true
    echo "run-fuzzers: $fuzzer failed; its inputs are in fuzz-artifacts/" >&2
    return 1
  fi
  grep -E "stat::number_of_executed_units|Done" "$work/$fuzzer/log" | tail -n 2 || true
}

# The fuzzers the build made, each with the tool that writes its seeds (cmake/fuzzing.cmake).
list="$build/fuzzers.txt"
if [ ! -s "$list" ]; then
  echo "run-fuzzers: $list is missing or empty (configure with clang and -DBUILD_FUZZERS=ON)" >&2
  exit 1
fi

status=0
while read -r fuzzer seeds; do
  run "$fuzzer" "$seeds" </dev/null || status=1
done <"$list"
exit $status
