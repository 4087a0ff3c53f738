#!/usr/bin/env bash
# Builds the coverage preset, runs the whole suite on it, and prints the line
# coverage of each source file of the programs (the tests' own files left
# out), with the lines never run.
#
# The unit tests write their figures into the build tree. Each program that
# an end-to-end test starts writes its own under build/coverage-children
# (VOK_CHILD_GCOV_PREFIX, set by the test preset), so that a run that a test
# kills or fails while it writes them spoils no other run's, and no test sees
# a message of the profiling runtime about another's; they are merged into the
# build tree's afterwards, in pairs, side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build test coverage

build=build/coverage
children=build/coverage-children
root=$(pwd -P)/$build

reference=$(pwd -P)/build/coverage-reference
# True when the figures under the directory can be read: they merge with
# those of undisturbed runs of the three programs. (A file cut short merges
# with itself, but not with a whole one.)
readable() {
  gcov-tool merge -o "$1.check" "$1" "$reference$root" >/dev/null 2>&1
  local status=$?
  rm -rf "$1.check"
  return "$status"
}
# Merges the second directory's figures into the first's; the figures of a
# run that failed while writing them cannot be read and are left out.
merge_pair() {
  if gcov-tool merge -o "$1.merged" "$1" "$2" >/dev/null 2>&1; then
    rm -rf "$1" "$2"
    mv "$1.merged" "$1"
    return
  fi
  rm -rf "$1.merged"
  echo "coverage: the figures of one run cannot be read and are left out" >&2
  if readable "$1"; then
    rm -rf "$2"
  else
    rm -rf "$1"
    mv "$2" "$1"
  fi
}
export -f readable merge_pair
export reference root

# Bash reads a script as it runs it: the work lies in one function, read whole
# before it starts.
main() {
  cmake --preset coverage >/dev/null
  cmake --build --preset coverage
  # Figures of earlier runs, and of the build's own listing of the tests, go.
  find "$build" -name '*.gcda' -delete
  rm -rf "$children"
  mkdir -p "$children"
  # Runs as another user (the read-only file tests) write theirs here too.
  chmod 1777 "$children"
  # Figures of whole runs of each program, to tell readable figures by.
  rm -rf "$reference"
  local board
  board=$(mktemp -d)
  for program in setup idxconv "vok-config check"; do
    # shellcheck disable=SC2086 # the command's words
    (cd "$board" && GCOV_PREFIX=$reference "$root"/$program >/dev/null) || true
  done
  rm -rf "$board"
  status=0
  ctest --preset coverage || status=$?

  # The figures of one run lie under its directory at the build tree's path; a
  # run killed before it wrote them left none, or only directories.
  runs=()
  for run in "$children"/*/; do
    if [ -n "$(find "$run" -name '*.gcda' -print -quit)" ]; then runs+=("${run%/}$root"); fi
  done
  while [ "${#runs[@]}" -gt 1 ]; do
    for ((i = 0; i + 1 < ${#runs[@]}; i += 2)); do
      printf '%s\n%s\n' "${runs[$i]}" "${runs[$((i + 1))]}"
    done | xargs -d '\n' -n 2 -P "$(nproc)" bash -c 'merge_pair "$1" "$2"' _
    next=()
    for ((i = 0; i < ${#runs[@]}; i += 2)); do next+=("${runs[$i]}"); done
    runs=("${next[@]}")
  done
  if [ "${#runs[@]}" -eq 1 ]; then
    gcov-tool merge -o "$children/merged" "$root" "${runs[0]}"
    cp -r "$children/merged/." "$root/"
  fi

  gcovr --root . --object-directory "$build" \
    --filter 'common/' --filter 'setup/' --filter 'idxconv/' --filter 'vok-config/' \
    --exclude '.*_test\.cc' "$build"
  exit "$status"
}
main "$@"
