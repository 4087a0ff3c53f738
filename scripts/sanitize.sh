#!/usr/bin/env bash
# The whole suite again on the build with AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build test
cmake --workflow --preset asan
