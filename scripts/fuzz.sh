#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for the given number of seconds
# (default 30), side by side, from the committed corpus. New inputs go to a
# scratch directory; a crasher is kept there and named in the output.
#   bash scripts/fuzz.sh 3600     # an hour each
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vok-fuzz-XXXXXX")
targets=(startup_reader_fuzzer index_conversion_fuzzer record_dump_fuzzer language_server_fuzzer)
pids=()
# A stopped run stops its fuzzers too.
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM HUP
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  build/fuzz/tests/fuzz/$target -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$scratch/$target-" "$scratch/$target" "tests/fuzz/corpus/$target" \
    >"$scratch/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$target: $(grep -m1 'stat::number_of_executed_units' "$scratch/$target.log" | tr -s ' ')"
  else
    status=1
    echo "$target FAILED; log and crasher in $scratch:" >&2
    tail -40 "$scratch/$target.log" >&2
  fi
done
[ "$status" = 0 ] && rm -rf "$scratch"
exit "$status"
