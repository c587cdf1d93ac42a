#!/usr/bin/env bash
# Builds every fuzz target and runs each once over its seeds, all at once,
# mutating nothing: a target that no longer builds, or a seed that now ends in
# a sanitizer report, fails the run. scripts/test.sh runs it; it takes seconds
# once the targets are built.
#
#   tests/fuzz/smoke.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz
targets=(load convert tiles alpha pages_tif pages_ico)

seeds=$build/smoke-seeds
rm -rf "$seeds"
bash "$here/prepare.sh" "$seeds" >/dev/null
mkdir -p "$build/logs"
export IMBRIX_FUZZ_SCRATCH
IMBRIX_FUZZ_SCRATCH=$(mktemp -d /dev/shm/imbrix-fuzz-smoke-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$IMBRIX_FUZZ_SCRATCH"' EXIT

# -runs=0: the seeds are read and run, and nothing else.
pids=()
for target in "${targets[@]}"; do
  "$build/${target}_fuzzer" "$seeds/$target" -runs=0 -close_fd_mask=1 -timeout=30 \
      -rss_limit_mb=2560 -malloc_limit_mb=2048 >"$build/logs/smoke-$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  log=$build/logs/smoke-${targets[$i]}.log
  if wait "${pids[$i]}"; then
    echo "fuzz smoke: ${targets[$i]} ran $(find "$seeds/${targets[$i]}" -type f | wc -l) seeds"
  else
    echo "fuzz smoke: ${targets[$i]} FAILED (build-fuzz/logs/smoke-${targets[$i]}.log):"
    tail -n 30 "$log"
    status=1
  fi
done
exit "$status"
