#!/usr/bin/env bash
# Installs what is missing (Debian 12), then configures and builds into build/.
# Safe to run again: installs nothing new and rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh g++ cmake make libfreeimage-dev libtiff-dev zlib1g-dev libgtest-dev \
  valgrind strace libtiff-tools imagemagick python3-pil netpbm

[ -f build/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build build --parallel "$(nproc)"
