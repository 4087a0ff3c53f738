#!/usr/bin/env bash
# Measures the programs against dd on the same files, in one directory, side
# by side in one run (each round times both sides of every row, the side that
# goes first taking turns from round to round):
#   - idxconv converting an index of 4,000,000 records (480 MB; every byte
#     random, half the records in the 2a layout, spread over every batch), its
#     listing sent to /dev/null, against dd copying the index with 1 MiB
#     blocks and syncing the copy (conv=fsync), as idxconv syncs;
#   - setup pre-allocating a message base of 0.5 GiB (message-total 16384 x
#     message-size 32768), and one of 4 GiB, the largest a record asks for
#     (65535 x 65535), each against dd writing as many bytes, synced;
#   - idxconv run again over the index it has just converted (nothing left to
#     write) three times a round, against dd reading the same index as often:
#     each run is short, and the machine's noise is large beside it;
#   - the peak memory of idxconv over 50 records against 4,000,000, and of
#     setup making the 0.5 GiB message base against the 4 GiB one.
# A sync comes before every timed run, so that neither side pays for the
# writeback of the one before; the runs that write are timed up to and
# including a sync after them, so both sides are timed until their bytes are
# on the disk. Prints, for each side, the median of the rounds and the
# fastest and slowest, the ratio of the medians, and its goal.
#   bash bench/run.sh [rounds] [directory]
# The files go to a new directory made inside the one named (build/ by
# default), which is removed again at the end; nothing else there is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
. scripts/prerequisites.sh
need build bench

cmake --preset tools >/dev/null
cmake --build --preset tools >/dev/null
setup=$PWD/build/tools/setup
idxconv=$PWD/build/tools/idxconv
make_index=$PWD/bench/make_index.py
parent=${2:-$PWD/build}
mkdir -p "$parent"
work=$(mktemp -d "$parent/vok-bench-XXXXXX")
trap 'cd / && rm -rf "$work"' EXIT
cd "$work"

records=4000000
message_total=16384
message_size=32768
data_bytes=$((message_total * message_size))
large_total=65535
large_size=65535
large_bytes=$((large_total * large_size))

now_ns() { echo $((${EPOCHREALTIME/./} * 1000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least() { sort -n | head -1; }
most() { sort -n | tail -1; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
within() { awk -v r="$1" -v goal="$2" 'BEGIN { print (r <= goal ? "yes" : "NO") }'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# Times one command: after a sync, until it ends, and with `synced`, until a
# sync after it has ended too. Appends the nanoseconds to the array named.
timed() {
  local -n into=$1
  local synced=$2
  shift 2
  sync
  local t0 t1
  t0=$(now_ns)
  "$@"
  [ "$synced" = synced ] && sync
  t1=$(now_ns)
  into+=($((t1 - t0)))
}

# The sides of each row, each one whole step that leaves the files as the
# next step wants them.
convert_ours() { cp index.template ZIBBA.IDX && sync && timed convert_ours synced run_idxconv; }
rerun_ours() { for _ in 1 2 3; do timed rerun_ours plain run_idxconv; done; }
convert_dd() {
  timed convert_dd synced dd if=index.template of=dd.out bs=1M conv=fsync status=none
  rm -f dd.out
}
rerun_dd() {
  for _ in 1 2 3; do timed rerun_dd plain dd if=ZIBBA.IDX of=/dev/null bs=1M status=none; done
}
# Setup making the message base of the board named, into the array named.
prealloc_ours() {
  local board=$1
  rm -f "$board/ZIBBA.IDX" "$board/ZIBBA.DAT" "$board/ZIBBA.SYS"
  timed "$2" synced run_setup "$board"
  rm -f "$board/ZIBBA.IDX" "$board/ZIBBA.DAT"
}
# dd writing as many bytes, in blocks of 1 MiB, into the array named.
prealloc_dd() {
  timed "$2" synced dd if=/dev/zero of=dd.out bs=1M count="$1" iflag=count_bytes conv=fsync \
    status=none
  rm -f dd.out
}
run_idxconv() { "$idxconv" >/dev/null; }
run_setup() { (cd "$1" && "$setup" >/dev/null); }

# Boards whose message base is 16384 messages of 32768 bytes (a data file of
# 0.5 GiB) and 65535 of 65535 (4 GiB). The caller file is kept, so only the
# message base is made.
make_board() {
  mkdir "$1"
  printf 'message-total %d\nmessage-size %d\n' "$2" "$3" >"$1/VOK.SET"
  : >"$1/ZIBBA.CLR"
}
make_board board "$message_total" "$message_size"
make_board large "$large_total" "$large_size"
python3 "$make_index" index.template "$records"

convert_ours=() convert_dd=() prealloc_ours=() prealloc_dd=() rerun_ours=() rerun_dd=()
large_ours=() large_dd=()
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then
    convert_ours && rerun_ours && rerun_dd && rm -f ZIBBA.IDX && convert_dd
    prealloc_ours board prealloc_ours && prealloc_dd "$data_bytes" prealloc_dd
    prealloc_ours large large_ours && prealloc_dd "$large_bytes" large_dd
  else
    convert_dd && convert_ours && rerun_dd && rerun_ours && rm -f ZIBBA.IDX
    prealloc_dd "$data_bytes" prealloc_dd && prealloc_ours board prealloc_ours
    prealloc_dd "$large_bytes" large_dd && prealloc_ours large large_ours
  fi
  # The converted index from the rounds that read it first with dd.
  rm -f ZIBBA.IDX
done

# Peak memory: an index of 50 records against one of 4,000,000, converted.
mkdir small
python3 "$make_index" small/ZIBBA.IDX 50
idx_small=$(cd small && peak_kib "$idxconv")
cp index.template ZIBBA.IDX
idx_large=$(peak_kib "$idxconv")
rm -f ZIBBA.IDX
# And setup making the 0.5 GiB message base against the 4 GiB one.
setup_peak() {
  rm -f "$1/ZIBBA.IDX" "$1/ZIBBA.DAT" "$1/ZIBBA.SYS"
  (cd "$1" && peak_kib "$setup")
  rm -f "$1/ZIBBA.IDX" "$1/ZIBBA.DAT"
}
setup_small=$(setup_peak board)
setup_large=$(setup_peak large)

# One row: its title, the two sides' arrays, its goal.
row() {
  local title=$1 goal=$4
  local -n ours=$2 theirs=$3
  local o d r
  o=$(printf '%s\n' "${ours[@]}" | median)
  d=$(printf '%s\n' "${theirs[@]}" | median)
  r=$(ratio "$o" "$d")
  printf '%-52s %6ss (%s-%s) %6ss (%s-%s) %6s %8s %s\n' "$title" \
    "$(seconds "$o")" "$(seconds "$(printf '%s\n' "${ours[@]}" | least)")" \
    "$(seconds "$(printf '%s\n' "${ours[@]}" | most)")" \
    "$(seconds "$d")" "$(seconds "$(printf '%s\n' "${theirs[@]}" | least)")" \
    "$(seconds "$(printf '%s\n' "${theirs[@]}" | most)")" "$r" "<= $goal" "$(within "$r" "$goal")"
}

echo
echo "median of $rounds rounds (fastest-slowest), in $work"
printf '%-52s %-23s %-23s %6s %8s %s\n' "measure" "ours" "dd" "ratio" "goal" "within"
row "convert 4,000,000 records (480 MB), synced" convert_ours convert_dd 1.0
row "pre-allocate 0.5 GiB (16384 x 32768), synced" prealloc_ours prealloc_dd 1.0
row "pre-allocate 4 GiB (65535 x 65535), synced" large_ours large_dd 1.0
row "rerun over the converted index (no writes)" rerun_ours rerun_dd 1.2
# One row of peak memory: its title, the smaller and the larger run's.
memory_row() {
  printf '%-52s %8sKiB %13s %8sKiB %11s %4sKiB %8s %s\n' "$1" "$2" "" "$3" "" "$(($3 - $2))" \
    "<= 1024" "$([ $(($3 - $2)) -le 1024 ] && echo yes || echo NO)"
}
memory_row "idxconv's peak memory, 50 / 4,000,000 records" "$idx_small" "$idx_large"
memory_row "setup's peak memory, 0.5 GiB / 4 GiB" "$setup_small" "$setup_large"
