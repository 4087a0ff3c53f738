#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the programs' sources
# (not the tests), from the compile commands of the dev build. Any finding
# fails.
#   bash scripts/tidy.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build tidy
cmake --preset dev >/dev/null
cmake --build --preset dev >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
# The build's flags are GCC's; .clang-tidy lets clang pass over the ones it
# does not know.
run-clang-tidy -quiet -p build/dev -j "$jobs" \
  "^$PWD/(common|setup|idxconv|vok-config)/(?!.*_test\\.cc$).*\\.cc$"
