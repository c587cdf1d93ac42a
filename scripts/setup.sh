#!/usr/bin/env bash
# Installs what building and running imbrix needs (Debian 12), configures
# build/ and builds build/imbrix alone. Safe to run again: installs nothing
# new and rebuilds only what changed. scripts/test.sh adds the tests to the
# same build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/quietly.sh

bash scripts/ensure-packages.sh g++ cmake make libfreeimage-dev libtiff-dev
# A build/ that scripts/test.sh configured keeps its tests.
[ -f build/CMakeCache.txt ] || quietly "Configuring build/..." cmake --preset default -DIMBRIX_TESTS=OFF
quietly "Building imbrix..." cmake --build build --target imbrix --parallel "$(nproc)"
