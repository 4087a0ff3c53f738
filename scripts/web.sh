#!/usr/bin/env bash
# The page: installs the pinned npm packages (package-lock.json), lints and
# checks the formatting of the JavaScript, builds the
# module and the page (build/web/index.html), and runs the page's tests in
# Chromium, Firefox ESR and WebKit against the programs of the normal build (build/dev,
# which this builds first when it is not there); then the editor's tests:
# the language server's protocol, Neovim as its client, and the JSON of
# check against its schema (ajv).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build web

npm ci --no-audit --no-fund --loglevel=error
# The page's JavaScript, its tests' and benchmarks': ESLint's recommended
# rules and Prettier's formatting (eslint.config.js, .prettierrc.json).
npm run --silent lint
[ -x build/dev/vok-config ] || { cmake --preset dev && cmake --build --preset dev; }
cmake --workflow --preset web
node --test tests/web/ tests/editor/
