#!/usr/bin/env bash
# Builds and runs the test suite: the normal build and its tests, the page
# (the programs' code as WebAssembly) tested in Chromium, Firefox and WebKit against the
# normal build's programs, and the install and Debian package checks. Stops
# at the first failure with a non-zero exit code. CI runs this, then the
# deeper checks (scripts/sanitize.sh, scripts/fuzz.sh, scripts/tidy.sh) and
# the cross builds.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build test package web

echo "=== normal build and tests"
cmake --workflow --preset dev
echo "=== the page: WebAssembly build, tests in Chromium, Firefox and WebKit"
bash scripts/web.sh
echo "=== install and Debian package"
bash scripts/package.sh
echo "=== all tests passed"
