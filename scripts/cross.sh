#!/usr/bin/env bash
# Builds the Windows (mingw-w64) and s390x presets and runs their whole test
# suites under Wine and qemu-user; then runs the programs of both, and of the
# native build, on the same boards and compares every byte they print and
# write.
#   bash scripts/cross.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/prerequisites.sh
need build cross
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$PWD/build/wine}
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
# One wineserver for the whole run: without it each test program starts or
# meets one that is shutting down, and a program can fail to start at all.
wineserver -p >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

for preset in ${CROSS_PRESETS:-windows s390x}; do
  echo "=== $preset: build and tests"
  cmake --workflow --preset "$preset"
done

echo "=== the same bytes from every build"
cmake --preset tools >/dev/null
cmake --build --preset tools >/dev/null
root=$PWD
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vok-cross-XXXXXX")
trap 'rm -rf "$scratch"; wineserver -k >/dev/null 2>&1 || true' EXIT
python3 bench/make_index.py "$scratch/index" 10001
printf '\1\2\3' >>"$scratch/index"
# Runs PROGRAM of BUILD with the arguments that follow.
run_program() {
  local build=$1 program=$2
  shift 2
  case $build in
    native) "$root/build/tools/$program" "$@" ;;
    windows) wine "Z:$root/build/windows/$program.exe" "$@" ;;
    s390x) qemu-s390x -L /usr/s390x-linux-gnu "$root/build/s390x/$program" "$@" ;;
  esac
}
# Runs the programs of one build on a fresh board: what they print, their
# exit codes and the files they leave go below $scratch/BUILD.
board_run() {
  local build=$1 board=$scratch/$1
  mkdir -p "$board"
  { cat examples/VOK.SET; printf 'nod 5\nmax-baud 115200\nevent 25 1 A\n'; } >"$board/VOK.SET"
  local step
  for step in setup index idxconv check dump; do
    # After setup has made the data files, a mixed index of 2a and 2b
    # records, with bytes after the last whole record, takes the place of
    # the one it made.
    if [ "$step" = index ]; then
      cp "$scratch/index" "$board/ZIBBA.IDX"
      continue
    fi
    local command=("$step")
    case $step in check | dump) command=(vok-config "$step") ;; esac
    (
      set +e
      cd "$board" && run_program "$build" "${command[@]}" >>"$scratch/$build.out" 2>&1
      echo "exit $?" >>"$scratch/$build.out"
    )
  done
}
for build in native windows s390x; do board_run "$build"; done
for build in windows s390x; do
  cmp "$scratch/native.out" "$scratch/$build.out" || {
    diff <(od -c "$scratch/native.out") <(od -c "$scratch/$build.out") | head -20
    echo "cross: $build prints otherwise than the native build" >&2
    exit 1
  }
  diff -r "$scratch/native" "$scratch/$build" || {
    echo "cross: $build writes otherwise than the native build" >&2
    exit 1
  }
done
echo "=== Windows and s390x print and write the bytes of the native build"
