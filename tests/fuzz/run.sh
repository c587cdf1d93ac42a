#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs every target named (all of them
# by default) for SECONDS, all at once, each one fuzzing process at nice 19.
#
#   tests/fuzz/run.sh SECONDS [TARGET...]
#
# Targets: load convert tiles alpha pages_tif pages_ico.
# Build:     build-fuzz/ at the top of the work tree.
# Corpora:   build-fuzz/corpora/TARGET (seeds, then whatever the fuzzer adds).
# Findings:  tests/fuzz/findings/TARGET/ (crash-*, leak-*, oom-*, timeout-*).
# Logs:      build-fuzz/logs/TARGET.log
set -euo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 1
fi
seconds=$1
shift
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(load convert tiles alpha pages_tif pages_ico)

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz

bash "$here/prepare.sh" "$build/corpora"
mkdir -p "$build/logs"

# The targets' scratch folders; a fuzzer process that dies on a finding leaves
# its folder behind, so they all live in one folder removed at the end.
export IMBRIX_FUZZ_SCRATCH
IMBRIX_FUZZ_SCRATCH=$(mktemp -d /dev/shm/imbrix-fuzz-run-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$IMBRIX_FUZZ_SCRATCH"' EXIT

echo "== ${targets[*]} for ${seconds}s each, from $(date -u +%H:%M:%S) UTC"
for target in "${targets[@]}"; do
  findings=$here/findings/$target
  mkdir -p "$findings"
  # Fork mode with one worker (-fork=1, so -jobs and -workers stay unset: with
  # -jobs libFuzzer adds a wrapper process logging to ./fuzz-N.log): the fuzzer
  # goes on past a crash, an out-of-memory or a time-out and keeps each input
  # under findings/. -close_fd_mask=1 drops the "Error: " lines the
  # operations print on standard output.
  # -rss_limit_mb / -malloc_limit_mb: the tool refuses images past its pixel
  # budget, so a 2 GB allocation is a memory bomb that got through.
  nice -n 19 "$build/${target}_fuzzer" "$build/corpora/$target" \
      -fork=1 \
      -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
      -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -malloc_limit_mb=2048 \
      -max_len=8192 -close_fd_mask=1 -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$build/logs/$target.log" 2>&1 &
done
wait || true

for target in "${targets[@]}"; do
  # The last status line: executions, coverage, corpus, oom/timeout/crash.
  echo "== $target: $(grep -E '^#[0-9]+: cov' "$build/logs/$target.log" | tail -1 || true)"
  echo "   findings: $(find "$here/findings/$target" -type f | wc -l)"
done
