#!/usr/bin/env bash
# Builds the tools, runs `setup` in a sample board directory made from
# examples/VOK.SET, and lists the files it made.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build

cmake --preset tools >/dev/null
cmake --build --preset tools
board=build/sample-board
rm -rf "$board"
mkdir -p "$board"
cp examples/VOK.SET "$board/"
echo "--- running setup in $board"
(cd "$board" && ../tools/setup)
echo "--- files in $board"
ls -l "$board"
