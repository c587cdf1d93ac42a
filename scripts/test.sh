#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite twice: in the normal build,
# then built with AddressSanitizer and UndefinedBehaviorSanitizer; between
# them every fuzz target is built and run over its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/quietly.sh
bash scripts/setup.sh
bash scripts/ensure-packages.sh zlib1g-dev libgtest-dev libbenchmark-dev valgrind strace libtiff-tools imagemagick \
  python3-pil icoutils graphicsmagick netpbm libvips-tools ghostscript pngcheck
jobs=$(nproc)
# scripts/setup.sh configures build/ without the tests. The benchmark's
# programs are built with them (not run): a benchmark nobody builds rots.
{ grep -q '^IMBRIX_TESTS:BOOL=ON$' build/CMakeCache.txt && grep -q '^IMBRIX_BENCH:BOOL=ON$' build/CMakeCache.txt; } ||
  quietly "Configuring build/ with the tests..." cmake --preset default -DIMBRIX_TESTS=ON -DIMBRIX_BENCH=ON
cmake --build build --parallel "$jobs"

status=0
ctest --test-dir build --output-on-failure --parallel "$jobs" </dev/null || status=1
# Every fuzz target built with clang and run once over its seeds.
bash tests/fuzz/smoke.sh || status=1

[ -f build-asan/CMakeCache.txt ] || quietly "Configuring build-asan/..." cmake --preset asan
cmake --build --preset asan --parallel "$jobs"
# The asan test preset leaves out the tests labelled gigabyte and
# through-batch (tests/CMakeLists.txt says why), and memcheck-hostile, as
# valgrind does not run sanitized binaries.
ctest --preset asan --output-on-failure --parallel "$jobs" </dev/null || status=1

if [ "$status" -eq 0 ]; then
  echo "imbrix tests: PASSED (normal and sanitizer builds)"
else
  echo "imbrix tests: FAILED"
fi
exit "$status"
