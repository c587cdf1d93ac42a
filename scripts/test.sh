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
# The asan test preset leaves out the tests labelled gigabyte and
# through-batch (tests/CMakeLists.txt says why).
ctest --preset asan --output-on-failure --parallel "$jobs" </dev/null || status=1

if [ "$status" -eq 0 ]; then
  echo "imbrix tests: PASSED (normal and sanitizer builds)"
else
  echo "imbrix tests: FAILED"
fi
exit "$status"
