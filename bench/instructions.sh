#!/usr/bin/env bash
# Counts the instructions that idxconv executes, with callgrind, over an index
# of 400,000 records of the benchmark's kind (every byte random, half 2a):
# converting it, and running again over the converted index. The counts are
# the programs' own work, apart from the disk and from whatever else the
# machine is doing, so they compare across changes where timings are noisy.
#   bash bench/instructions.sh [directory]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build bench instructions

cmake --preset tools >/dev/null
cmake --build --preset tools >/dev/null
idxconv=$PWD/build/tools/idxconv
make_index=$PWD/bench/make_index.py
parent=${1:-$PWD/build}
mkdir -p "$parent"
work=$(mktemp -d "$parent/vok-instructions-XXXXXX")
trap 'cd / && rm -rf "$work"' EXIT
cd "$work"

records=400000
python3 "$make_index" ZIBBA.IDX "$records"
# The instructions of one run of idxconv here.
counted() {
  valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$idxconv" >/dev/null 2>callgrind.log
  awk '/Collected :/ { print $NF }' callgrind.log
}
convert=$(counted)
rerun=$(counted)
per_record() { awk -v n="$1" -v r="$records" 'BEGIN { printf "%.1f", n / r }'; }
printf '%-44s %14s %12s\n' "idxconv over $records records" "instructions" "a record"
printf '%-44s %14s %12s\n' "converting (journal, conversion, listing)" "$convert" "$(per_record "$convert")"
printf '%-44s %14s %12s\n' "again over the converted index (listing)" "$rerun" "$(per_record "$rerun")"
