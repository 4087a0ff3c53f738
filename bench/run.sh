#!/usr/bin/env bash
# Measures the two programs against dd on the same files, in one directory:
#   - setup pre-allocating a message data file of 1 GiB, against dd writing
#     1 GiB with 1 MiB blocks and syncing it (conv=fsync), as setup syncs;
#   - idxconv over an index of 1,000,000 records, half 2a and half 2b, its
#     listing sent to /dev/null, against dd copying the index with 1 MiB blocks
#     and syncing the copy, as idxconv syncs its journal and the index;
#   - idxconv run again over the index it has just converted (nothing left to
#     write), against dd reading the same index to /dev/null;
#   - the peak memory of each program on a small and on a large file.
# Each timed run includes the `sync` after it, so that both sides are timed
# until their bytes are on the disk, not only in the page cache, where the
# writeback of the run before makes single runs vary widely.
# Prints the median of several runs of each and the ratios.
#   bash bench/run.sh [runs] [directory]
# The files go to a new directory made inside the one named (build/ by
# default), which is removed again at the end; nothing else there is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
. scripts/prerequisites.sh
need build bench

cmake --preset tools >/dev/null
cmake --build --preset tools >/dev/null
setup=$PWD/build/tools/setup
idxconv=$PWD/build/tools/idxconv
parent=${2:-$PWD/build}
mkdir -p "$parent"
work=$(mktemp -d "$parent/vok-bench-XXXXXX")
trap 'cd / && rm -rf "$work"' EXIT
cd "$work"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# A board whose message base is 32768 messages of 32768 bytes: a data file of
# exactly 1 GiB. The caller file is kept, so only the message base is made.
mkdir board
printf 'message-total 32768\nmessage-size 32768\n' >board/VOK.SET
: >board/ZIBBA.CLR
python3 "$OLDPWD/bench/make_index.py" index.template 1000000

prealloc_ours=() prealloc_dd=() convert_ours=() convert_dd=() rerun_ours=() rerun_dd=()
for ((i = 0; i < runs; i++)); do
  rm -f board/ZIBBA.IDX board/ZIBBA.DAT board/ZIBBA.SYS dd.out
  sync
  t0=$(now); (cd board && "$setup" >/dev/null); sync; t1=$(now)
  prealloc_ours+=($((t1 - t0)))
  rm -f board/ZIBBA.DAT
  sync
  t0=$(now); dd if=/dev/zero of=dd.out bs=1M count=1024 conv=fsync status=none; sync; t1=$(now)
  prealloc_dd+=($((t1 - t0)))
  rm -f dd.out

  cp index.template ZIBBA.IDX
  sync
  t0=$(now); "$idxconv" >/dev/null; sync; t1=$(now)
  convert_ours+=($((t1 - t0)))
  t0=$(now); "$idxconv" >/dev/null; sync; t1=$(now)
  rerun_ours+=($((t1 - t0)))
  t0=$(now); dd if=ZIBBA.IDX of=/dev/null bs=1M status=none; sync; t1=$(now)
  rerun_dd+=($((t1 - t0)))
  sync
  t0=$(now); dd if=index.template of=dd.out bs=1M conv=fsync status=none; sync; t1=$(now)
  convert_dd+=($((t1 - t0)))
  rm -f dd.out ZIBBA.IDX
done

p_ours=$(printf '%s\n' "${prealloc_ours[@]}" | median)
p_dd=$(printf '%s\n' "${prealloc_dd[@]}" | median)
c_ours=$(printf '%s\n' "${convert_ours[@]}" | median)
c_dd=$(printf '%s\n' "${convert_dd[@]}" | median)
r_ours=$(printf '%s\n' "${rerun_ours[@]}" | median)
r_dd=$(printf '%s\n' "${rerun_dd[@]}" | median)

# Peak memory: the default board (a data file of 100 KiB) against the 1 GiB
# one, and an index of 50 records against one of 1,000,000.
mkdir small
setup_small=$(cd small && peak_kib "$setup")
rm -f board/ZIBBA.IDX board/ZIBBA.DAT board/ZIBBA.SYS
setup_large=$(cd board && peak_kib "$setup")
rm -f board/ZIBBA.DAT
python3 "$OLDPWD/bench/make_index.py" small/ZIBBA.IDX 50
idx_small=$(cd small && peak_kib "$idxconv")
cp index.template ZIBBA.IDX
idx_large=$(peak_kib "$idxconv")
rm -f ZIBBA.IDX

echo
echo "median of $runs runs, in $work"
printf '%-44s %10s %10s %7s %s\n' "measure" "ours" "dd" "ratio" "target"
printf '%-44s %9ss %9ss %7s %s\n' "pre-allocate 1 GiB, synced" "$(seconds "$p_ours")" \
  "$(seconds "$p_dd")" "$(ratio "$p_ours" "$p_dd")" "<= 1.2"
printf '%-44s %9ss %9ss %7s %s\n' "convert 1,000,000 records (120 MB), synced" "$(seconds "$c_ours")" \
  "$(seconds "$c_dd")" "$(ratio "$c_ours" "$c_dd")" "<= 1.5"
printf '%-44s %9ss %9ss %7s %s\n' "rerun over the converted index (no writes)" \
  "$(seconds "$r_ours")" "$(seconds "$r_dd")" "$(ratio "$r_ours" "$r_dd")" "<= 2.0"
printf '%-44s %10s %10s %7s %s\n' "measure" "small" "large" "diff" "target"
printf '%-44s %7sKiB %7sKiB %4sKiB %s\n' "setup peak memory (100 KiB / 1 GiB data)" \
  "$setup_small" "$setup_large" "$((setup_large - setup_small))" "<= 1024 KiB"
printf '%-44s %7sKiB %7sKiB %4sKiB %s\n' "idxconv peak memory (50 / 1,000,000 records)" \
  "$idx_small" "$idx_large" "$((idx_large - idx_small))" "<= 1024 KiB"
