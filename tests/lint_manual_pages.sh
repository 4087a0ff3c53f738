#!/bin/sh
# Lints each manual page given (mandoc prints nothing at warning level, and
# at style level nothing but the pages' references to each other, which are
# not installed here; no .Ql quotes its explanation) and renders it for a
# terminal. Exits 1 at the first
# page with a fault.
#   sh tests/lint_manual_pages.sh man/*.1 man/*.5
for page in "$@"; do
  if ! lint=$(mandoc -Tlint -Wwarning "$page" 2>&1) || [ -n "$lint" ]; then
    echo "$page: $lint" >&2
    exit 1
  fi
  style=$(mandoc -Tlint -Wstyle "$page" 2>&1 | grep -v -e 'referenced manual not found' -e 'mandoc\.db')
  if [ -n "$style" ]; then
    echo "$page: $style" >&2
    exit 1
  fi
  # .Ql quotes everything after it on its line: words that explain the
  # sample (after a No) would land inside the quotes.
  if grep -n 'Ql .* No ' "$page" >&2; then
    echo "$page: explanation inside the quotes of a .Ql" >&2
    exit 1
  fi
  if ! mandoc -Tutf8 "$page" >/dev/null; then
    echo "$page: cannot be rendered" >&2
    exit 1
  fi
done
