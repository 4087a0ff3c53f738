#!/bin/sh
# Lints each manual page given (mandoc at warning level prints nothing) and
# renders it for a terminal. Exits 1 at the first page with a fault.
#   sh tests/lint_manual_pages.sh man/*.1 man/*.5
for page in "$@"; do
  if ! lint=$(mandoc -Tlint -Wwarning "$page" 2>&1) || [ -n "$lint" ]; then
    echo "$page: $lint" >&2
    exit 1
  fi
  if ! mandoc -Tutf8 "$page" >/dev/null; then
    echo "$page: cannot be rendered" >&2
    exit 1
  fi
done
