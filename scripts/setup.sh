#!/usr/bin/env bash
# Installs what is missing (Debian 12), then configures and builds into build/.
# Safe to run again: installs nothing new and rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make libfreeimage-dev libtiff-dev libgtest-dev valgrind)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

[ -f build/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build build --parallel "$(nproc)"
