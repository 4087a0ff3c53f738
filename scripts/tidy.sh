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
# The build's flags are GCC's: one that clang does not know is no finding.
run-clang-tidy -quiet -p build/dev -j "$jobs" -extra-arg=-Wno-unknown-warning-option \
  "^$PWD/(common|setup|idxconv|vok-config)/(?!.*_test\\.cc$).*\\.cc$"
