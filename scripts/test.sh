#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite twice: in the normal build,
# then built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

status=0
ctest --test-dir build --output-on-failure --parallel "$jobs" </dev/null || status=1

[ -f build-asan/CMakeCache.txt ] || cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$jobs"
# The gigabyte-sized cases run in the normal build only: under the sanitizers
# they take minutes and exercise the same code as the small ones. So does the
# second pass of the end-to-end cases through batches: a sanitized process
# forks slowly, and the batch's own tests run here all the same.
ctest --preset asan --output-on-failure --parallel "$jobs" -E '^(LargeImages|ThroughBatch)\.' </dev/null || status=1

if [ "$status" -eq 0 ]; then
  echo "imbrix tests: PASSED (normal and sanitizer builds)"
else
  echo "imbrix tests: FAILED"
fi
exit "$status"
