#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if ctest --test-dir build --output-on-failure --parallel "$(nproc)" </dev/null; then
  echo "imbrix tests: PASSED"
else
  echo "imbrix tests: FAILED"
  exit 1
fi
