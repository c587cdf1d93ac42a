#!/usr/bin/env bash
# Measures imbrix against the floor programs and ImageMagick and prints the
# results table; see bench/README.md. Run from anywhere in a clone:
#   bash bench/run.sh            the full run
#   bash bench/run.sh --quick    fewer rounds, for trying out
#   bash bench/run.sh --batch [--quick]   the batch tables only (bench/batch.py)
# Everything it builds and writes goes into bench/build/.
set -euo pipefail
bench="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$bench")"
out="$bench/build"

bash "$root/scripts/ensure-packages.sh" g++ cmake make libfreeimage-dev libtiff-dev libpng-dev libbenchmark-dev \
  imagemagick time python3

echo "Building imbrix (Release) and the benchmark's programs..." >&2
cmake -S "$root" -B "$out/release" -DCMAKE_BUILD_TYPE=Release -DIMBRIX_TESTS=OFF -DIMBRIX_BENCH=ON >/dev/null
cmake --build "$out/release" -j"$(nproc)" >/dev/null
programs="$out/release/bench"

# The workloads are made again only when their generator changed.
input="$out/work/input"
stamp="$(sha256sum "$bench/make_workloads.cpp" | cut -d' ' -f1)"
if [ "$(cat "$input/.stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "Writing the workloads..." >&2
  rm -rf "$input" && mkdir -p "$input"
  # The library's TIFF writer reports every EXIF tag it does not know.
  "$programs/make_workloads" "$input" 2>"$out/make_workloads.log"
  echo "$stamp" >"$input/.stamp"
fi

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
  "$(free -g | awk '/^Mem:/ {print $2}') GiB; load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
batchOnly=no
if [ "${1:-}" = "--batch" ]; then
  batchOnly=yes
  shift
fi
runBatchBench() {
  python3 "$bench/batch.py" --imbrix "$out/release/imbrix" --input "$input" --work "$out/work" \
    $(printf '%s\n' "$@" | grep -x -- --quick || true)
}
if [ "$batchOnly" = yes ]; then
  runBatchBench "$@"
  exit
fi
echo
"$programs/imbrix_inner_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(blank|cell|page|tile)' |
  awk 'BEGIN {print "| inner work | time |"; print "|---|---:|"} {print "| " $1 " | " $2 " " $3 " |"}'
echo
python3 "$bench/runner.py" --imbrix "$out/release/imbrix" --floors "$programs" --input "$input" \
  --work "$out/work" "$@"
echo
runBatchBench "$@"
echo
echo "Load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
