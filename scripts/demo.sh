#!/usr/bin/env bash
# Sets up, then converts the shipped sample from TGA to PNG with imbrix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
out=$(mktemp -d)
echo "\$ build/imbrix -ftga -cpng samples/badge.tga $out/badge.png"
status=0
build/imbrix -ftga -cpng samples/badge.tga "$out/badge.png" || status=$?
echo "exit code $status"
ls -l "$out"
