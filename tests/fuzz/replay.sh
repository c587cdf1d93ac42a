#!/usr/bin/env bash
# Runs the built tool on a fuzz finding as a user would and shows what it
# printed, its exit code and the files it left.
#
#   tests/fuzz/replay.sh TARGET ARTIFACT [IMBRIX]
#
# TARGET is the fuzz target that wrote ARTIFACT (load convert tiles alpha
# pages_tif pages_ico); IMBRIX defaults to build/imbrix. The option bytes the
# target reads are turned into the matching command line; the rest is the
# input file. (The tiles target enlarges cells on images over 32 cells a side;
# here the cells are as the option byte says.)
set -euo pipefail

[[ $# -ge 2 ]] || { echo "usage: $0 TARGET ARTIFACT [IMBRIX]" >&2; exit 1; }
target=$1
artifact=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
imbrix=${3:-$here/../../build/imbrix}
imbrix=$(cd "$(dirname "$imbrix")" && pwd)/$(basename "$imbrix")
extensions=(png tga tif bmp ico)

byteAt() { od -An -tu1 -j"$1" -N1 "$artifact" | tr -d ' '; }
skip=0
case $target in
  load | convert | alpha) skip=1 ;;
  tiles) skip=2 ;;
  pages_tif | pages_ico) skip=0 ;;
  *) echo "unknown target: $target" >&2; exit 1 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

case $target in
  load) ext=${extensions[$(( $(byteAt 0) % 5 ))]}; args=(-f"$ext" -c"$ext" "in.$ext" "out.$ext") ;;
  convert)
    b=$(byteAt 0); ext=${extensions[$(( b % 5 ))]}; to=${extensions[$(( b / 5 % 5 ))]}
    args=(-f"$ext" -c"$to" "in.$ext" "out.$to") ;;
  alpha) ext=${extensions[$(( $(byteAt 0) % 5 ))]}; args=(-f"$ext" -s "in.$ext" "colour.$ext" "alpha.$ext") ;;
  tiles)
    ext=${extensions[$(( $(byteAt 0) % 5 ))]}; cell=$(byteAt 1)
    args=(-f"$ext" -t -w$(( 1 + (cell & 15) )) -h$(( 1 + (cell >> 4) )) "in.$ext" tile ".$ext") ;;
  pages_tif) ext=tif; args=(-ftif -m "in.tif" page .tif) ;;
  pages_ico) ext=ico; args=(-fico -m "in.ico" page .ico) ;;
esac
tail -c +$(( skip + 1 )) "$artifact" > "in.$ext"

echo "\$ imbrix ${args[*]}"
set +e
"$imbrix" "${args[@]}"
code=$?
set -e
echo "exit code: $code"
echo "files left: $(ls | grep -v "^in\.$ext\$" | tr '\n' ' ')"
