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
#   - the same over a converted index of 50 records, ten times a round: the
#     cost of a run whatever the index (start-up, the lock, the listing of the
#     directory, the journal looked for, the first read), against dd's own;
#     what the large rerun takes beyond it is its cost for the records;
#   - the peak memory of idxconv over 50 records against 4,000,000, and of
#     setup making the 0.5 GiB message base against the 4 GiB one.
# A sync comes before every timed run, so that neither side pays for the
# writeback of the one before; the runs that write are timed up to and
# including a sync after them, so both sides are timed until their bytes are
# on the disk. Prints, for each side, the median of the rounds and the
# fastest and slowest, the ratio of the medians, and its goal; then the speed
# of dd's synced copy, which is the machine's.
# The rows are measured again in a directory on a memory-backed file system
# (/dev/shm where it is one), where no disk hides the programs' own work; the
# 4 GiB message base there only where the machine has 12 GiB of memory free.
# Last, the system calls that each side makes for one conversion and one
# rerun, counted by strace where it is installed.
#   bash bench/run.sh [rounds] [directory] [memory-backed directory]
# The files go to a new directory made inside the one named (build/ by
# default, and /dev/shm), which is removed again at the end; nothing else
# there is touched.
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
memory_parent=${3:-/dev/shm}
mkdir -p "$parent"
work=$(mktemp -d "$parent/vok-bench-XXXXXX")
memory_work=
trap 'cd / && rm -rf "$work" ${memory_work:+"$memory_work"}' EXIT
cd "$work"

records=4000000
index_bytes=$((records * 120))
small_records=50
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
seconds() { awk -v ns="$1" -v digits="${2:-3}" 'BEGIN { printf "%.*f", digits, ns / 1e9 }'; }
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
# The reruns over the small converted index.
small_ours() { for _ in {1..10}; do timed small_ours plain run_small; done; }
small_dd() {
  for _ in {1..10}; do timed small_dd plain dd if=small/ZIBBA.IDX of=/dev/null bs=1M status=none; done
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
run_small() { (cd small && "$idxconv" >/dev/null); }
run_setup() { (cd "$1" && "$setup" >/dev/null); }

# Boards whose message base is 16384 messages of 32768 bytes (a data file of
# 0.5 GiB) and 65535 of 65535 (4 GiB). The caller file is kept, so only the
# message base is made. And the small index, converted.
make_boards() {
  local name total size
  for name in board large; do
    [ "$name" = board ] && total=$message_total size=$message_size
    [ "$name" = large ] && total=$large_total size=$large_size
    mkdir "$name"
    printf 'message-total %d\nmessage-size %d\n' "$total" "$size" >"$name/VOK.SET"
    : >"$name/ZIBBA.CLR"
  done
  mkdir small
  python3 "$make_index" small/ZIBBA.IDX "$small_records"
  run_small
}

# The rounds of every row in the current directory; `large` or not: whether
# the 4 GiB message base is made here.
measure() {
  local with_large=$1
  convert_ours=() convert_dd=() prealloc_ours=() prealloc_dd=() rerun_ours=() rerun_dd=()
  large_ours=() large_dd=() small_ours=() small_dd=()
  for ((i = 0; i < rounds; i++)); do
    if ((i % 2 == 0)); then
      convert_ours && rerun_ours && rerun_dd && rm -f ZIBBA.IDX && convert_dd
      small_ours && small_dd
      prealloc_ours board prealloc_ours && prealloc_dd "$data_bytes" prealloc_dd
      if [ "$with_large" = large ]; then
        prealloc_ours large large_ours && prealloc_dd "$large_bytes" large_dd
      fi
    else
      convert_dd && convert_ours && rerun_dd && rerun_ours && rm -f ZIBBA.IDX
      small_dd && small_ours
      prealloc_dd "$data_bytes" prealloc_dd && prealloc_ours board prealloc_ours
      if [ "$with_large" = large ]; then
        prealloc_dd "$large_bytes" large_dd && prealloc_ours large large_ours
      fi
    fi
    # The converted index from the rounds that read it first with dd.
    rm -f ZIBBA.IDX
  done
}

# One row: its title, the two sides' arrays, its goal ("-": none), and the
# digits of its seconds (3 unless given).
row() {
  local title=$1 goal=$4 digits=${5:-3}
  local -n ours=$2 theirs=$3
  local o d r
  o=$(printf '%s\n' "${ours[@]}" | median)
  d=$(printf '%s\n' "${theirs[@]}" | median)
  r=$(ratio "$o" "$d")
  printf '%-52s %6ss (%s-%s) %6ss (%s-%s) %6s %8s %s\n' "$title" \
    "$(seconds "$o" "$digits")" "$(seconds "$(printf '%s\n' "${ours[@]}" | least)" "$digits")" \
    "$(seconds "$(printf '%s\n' "${ours[@]}" | most)" "$digits")" \
    "$(seconds "$d" "$digits")" "$(seconds "$(printf '%s\n' "${theirs[@]}" | least)" "$digits")" \
    "$(seconds "$(printf '%s\n' "${theirs[@]}" | most)" "$digits")" "$r" \
    "$([ "$goal" = - ] && echo - || echo "<= $goal")" \
    "$([ "$goal" = - ] && echo - || within "$r" "$goal")"
}

# What the large rerun takes beyond the small one, on each side: its cost for
# the records alone, in milliseconds.
records_row() {
  local o d
  o=$(($(printf '%s\n' "${rerun_ours[@]}" | median) - $(printf '%s\n' "${small_ours[@]}" | median)))
  d=$(($(printf '%s\n' "${rerun_dd[@]}" | median) - $(printf '%s\n' "${small_dd[@]}" | median)))
  printf '%-52s %6ss %16s %6ss %16s %6s %8s %s\n' "  its records alone (rerun less the small one)" \
    "$(seconds "$o")" "" "$(seconds "$d")" "" "$(ratio "$o" "$d")" - -
}

# The table of the rows measured in the current directory: its name and
# whether it is memory-backed (`memory`), where the goals are those of the
# programs' own work.
table() {
  local where=$1 kind=$2 with_large=$3
  local rerun_goal=1.2 prealloc_goal=1.0
  [ "$kind" = memory ] && rerun_goal=1.1 prealloc_goal=-
  echo
  echo "median of $rounds rounds (fastest-slowest), in $where"
  printf '%-52s %-23s %-23s %6s %8s %s\n' "measure" "ours" "dd" "ratio" "goal" "within"
  row "convert 4,000,000 records (480 MB), synced" convert_ours convert_dd 1.0
  row "pre-allocate 0.5 GiB (16384 x 32768), synced" prealloc_ours prealloc_dd "$prealloc_goal"
  if [ "$with_large" = large ]; then
    row "pre-allocate 4 GiB (65535 x 65535), synced" large_ours large_dd "$prealloc_goal"
  else
    printf '%-52s %s\n' "pre-allocate 4 GiB (65535 x 65535), synced" \
      "left out: less than 12 GiB of memory free"
  fi
  row "rerun over the converted index (no writes)" rerun_ours rerun_dd "$rerun_goal"
  row "rerun over a converted index of 50 records" small_ours small_dd - 4
  records_row
  local copy
  copy=$(printf '%s\n' "${convert_dd[@]}" | median)
  printf '%-52s %6ss, %s GB/s\n' "the machine's synced copy (dd) of the 480 MB" "$(seconds "$copy")" \
    "$(awk -v b="$index_bytes" -v ns="$copy" 'BEGIN { printf "%.2f", b / ns }')"
}

make_boards
python3 "$make_index" index.template "$records"
measure large
disk_table=$(table "$work" disk large)

# The same rows on a memory-backed file system, where there is one.
memory_table=
if [ -d "$memory_parent" ] && [ "$(stat -f -c %T "$memory_parent")" = tmpfs ]; then
  memory_work=$(mktemp -d "$memory_parent/vok-bench-XXXXXX")
  free_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
  with_large=small
  ((free_kib >= 12 * 1024 * 1024)) && with_large=large
  cp index.template "$memory_work/"
  (
    cd "$memory_work"
    make_boards
    measure "$with_large"
    table "$memory_work (memory-backed)" memory "$with_large"
  ) >"$work/memory-table"
  memory_table=$(cat "$work/memory-table")
  rm -rf "$memory_work"
  memory_work=
else
  memory_table=$'\n'"no memory-backed directory at $memory_parent: its rows are left out"
fi

# Peak memory: an index of 50 records against one of 4,000,000, converted.
mkdir peak
python3 "$make_index" peak/ZIBBA.IDX 50
idx_small=$(cd peak && peak_kib "$idxconv")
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

# The system calls of one run, as strace counts them: the calls of each kind
# that moves or syncs bytes, and all of them.
calls() {
  strace -f -c -o calls.txt "$@" >/dev/null 2>&1
  awk '$NF ~ /^(read|write|pread64|pwrite64|lseek|sync_file_range|fsync|fdatasync)$/ {
         line = line sprintf("%s %s, ", $4, $NF)
       }
       $NF == "total" { total = $4 }
       END { printf "%s%s in all", line, total }' calls.txt
  rm -f calls.txt
}

echo "$disk_table"
echo "$memory_table"
echo
# One row of peak memory: its title, the smaller and the larger run's.
memory_row() {
  printf '%-52s %8sKiB %13s %8sKiB %11s %4sKiB %8s %s\n' "$1" "$2" "" "$3" "" "$(($3 - $2))" \
    "<= 1024" "$([ $(($3 - $2)) -le 1024 ] && echo yes || echo NO)"
}
memory_row "idxconv's peak memory, 50 / 4,000,000 records" "$idx_small" "$idx_large"
memory_row "setup's peak memory, 0.5 GiB / 4 GiB" "$setup_small" "$setup_large"

if command -v strace >/dev/null; then
  echo
  echo "system calls of one run (strace -c)"
  cp index.template ZIBBA.IDX
  printf '%-28s %s\n' "convert, idxconv:" "$(calls "$idxconv")"
  printf '%-28s %s\n' "convert, dd:" \
    "$(calls dd if=index.template of=dd.out bs=1M conv=fsync status=none)"
  rm -f dd.out
  printf '%-28s %s\n' "rerun, idxconv:" "$(calls "$idxconv")"
  printf '%-28s %s\n' "rerun, dd:" "$(calls dd if=ZIBBA.IDX of=/dev/null bs=1M status=none)"
  rm -f ZIBBA.IDX
else
  echo
  echo "strace is not installed: no count of the system calls"
fi
