#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build, the page (the
# programs' code as WebAssembly) tested in headless Chromium against the
# normal build's programs, the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzzer, and the install and
# Debian package checks. Stops at the first
# failure with a non-zero exit code.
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
if command -v run-clang-tidy >/dev/null 2>&1; then
  echo "=== clang-tidy"
  bash scripts/tidy.sh
else
  echo "=== clang-tidy is not installed: skipped (sudo apt-get install clang-tidy)"
fi
echo "=== all tests passed"
