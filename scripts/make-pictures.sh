#!/usr/bin/env bash
# Remakes the README's pictures in docs/pictures/ from the shipped samples,
# with build/imbrix only. Build first (bash scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

imbrix=build/imbrix
pictures=docs/pictures
if [ ! -x "$imbrix" ]; then
  echo "No $imbrix: build it first with 'bash scripts/setup.sh'" >&2
  exit 1
fi

run() {
  echo "\$ imbrix $*"
  "$imbrix" "$@"
}

mkdir -p "$pictures"
rm -f "$pictures"/*.png

# The sprite sheet and the tiles -t cuts from it; its blank cell gets no file.
run -fpng -cpng samples/sprites.png "$pictures/sheet.png"
run -fpng -t -w32 -h32 "$pictures/sheet.png" "$pictures/tile-" .png

# A sheet grown by -i with at most three columns, one tile at a time: two new
# columns, then a new row, then the next blank cell of that row.
cp "$pictures/tile-0.png" "$pictures/grow-0.png"
for step in 1 2 3 4; do
  cp "$pictures/grow-$((step - 1)).png" "$pictures/grow-$step.png"
  run -fpng -i -w32 -h32 -c3 "$pictures/grow-$step.png" "$pictures/tile-$step.png"
done

# An image with transparency beside its colour and alpha files.
run -ftga -cpng samples/badge.tga "$pictures/badge.png"
run -fpng -s "$pictures/badge.png" "$pictures/badge-colour.png" "$pictures/badge-alpha.png"
