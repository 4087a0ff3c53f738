#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each
# fuzzer. Stops at the first failure with a non-zero exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
check_test_tools

echo "=== normal build and tests"
cmake --workflow --preset dev
echo "=== sanitizer build and tests"
cmake --workflow --preset asan
echo "=== fuzzers, ${FUZZ_SECONDS:-30} seconds each"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
echo "=== all tests passed"
