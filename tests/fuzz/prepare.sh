#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and writes the seed
# corpora into CORPORA (a folder per target): run.sh and smoke.sh start here.
#
#   tests/fuzz/prepare.sh CORPORA
#
# Installs what it needs from Debian when it is missing: clang with its
# runtime (libFuzzer and the sanitizers come in a package of their own) and
# the producers of the seeds that other software writes.
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 CORPORA" >&2; exit 1; }
corpora=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz

bash "$root/scripts/ensure-packages.sh" clang libclang-rt-14-dev cmake make libfreeimage-dev libtiff-dev \
  imagemagick graphicsmagick netpbm libvips-tools python3-pil

[[ -f $build/CMakeCache.txt ]] || cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null

# The seeds are made anew each time; what a fuzzer added to a corpus stays.
made=$build/made-elsewhere
rm -rf "$made"
/usr/bin/python3 "$here/producer_seeds.py" "$made" >/dev/null
"$build/make_seeds" "$corpora" "$made"
# And the inputs kept from earlier campaigns, which reach what the seeds do not.
shopt -s nullglob
for kept in "$here"/corpus/*/; do
  target=$(basename "$kept")
  mkdir -p "$corpora/$target"
  cp "$kept"* "$corpora/$target/"
done
