#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, the page (the
# programs' code as WebAssembly) tested in headless Chromium against the
# normal build's programs, the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzzer, and the install and
# Debian package checks. Stops at the first failure with a non-zero exit
# code. clang-tidy (scripts/tidy.sh) runs in CI, after this.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build test package web

echo "=== normal build and tests"
cmake --workflow --preset dev
echo "=== the page: WebAssembly build, tests in headless Chromium"
bash scripts/web.sh
echo "=== sanitizer build and tests"
cmake --workflow --preset asan
echo "=== fuzzers, ${FUZZ_SECONDS:-30} seconds each"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
echo "=== install and Debian package"
bash scripts/package.sh
echo "=== all tests passed"
