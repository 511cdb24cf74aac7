#!/usr/bin/env bash
# make bench: how long a popr run takes against its floor, whole process,
# console on /dev/null, popr and the floor run in turn on the same input.
#
#   bench/run.sh [--build DIR | --use DIR] [--pairs N] [--big-bytes N] [--jobs N]
#
# --build DIR (the default, build-bench) configures popr as the release
# preset builds it, and builds it and the benchmark tools there; --use DIR
# takes them as already built.
# Prints, for the largest zones table, a usage run, a 100 MB zones table and
# the largest table with a large summer table: the medians of both programs
# and the median of the pairwise ratios. Only ratios measured in one run mean
# anything: the machine's speed drifts, and other work shares it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build=build-bench
configure=1
pairs=41
big_bytes=100000000
jobs=4
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; configure=1; shift 2 ;;
    --use) build=$2; configure=0; shift 2 ;;
    --pairs) pairs=$2; shift 2 ;;
    --big-bytes) big_bytes=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: bench/run.sh [--build DIR | --use DIR] [--pairs N] [--big-bytes N] [--jobs N]" >&2
       exit 2 ;;
  esac
done
case "$build" in /*) ;; *) build=$root/$build ;; esac

if [ "$configure" = 1 ]; then
  # The release preset: popr as it is packaged.
  (cd "$root" && cmake --preset release -B "$build" -DPOPR_TESTS=OFF -DPOPR_BENCH=ON >/dev/null)
  cmake --build "$build" -j "$jobs" --target popr popr-bench-tables popr-io-floor popr-do-nothing \
    popr-bench-pairs >/dev/null
fi
popr=$build/popr/popr
tables=$build/bench/popr-bench-tables
floor=$build/bench/popr-io-floor
nothing=$build/bench/popr-do-nothing
timer=$build/bench/popr-bench-pairs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Reads "lines L bytes B records R statements S" into the variables named.
read_counts() {
  local line
  line=$("$@")
  read -r _ lines _ bytes _ records _ statements <<<"$line"
}

# Runs popr once on the table and checks that it wrote the records the
# generator counted, so that the floor makes the same writes.
check_run() {
  local file=$1 size=$2 count=$3
  shift 3
  "$popr" "$@" >/dev/null
  local written
  written=$(stat -c %s "$file")
  if [ "$written" != $((size * count)) ]; then
    echo "bench: $file has $written bytes, not $count records of $size" >&2
    exit 1
  fi
}

echo "popr benchmark: $(basename "$build") build, $pairs interleaved pairs, console on /dev/null"

read_counts "$tables" zones zones.txt
zone_lines=$lines zone_bytes=$bytes zone_records=$records zone_statements=$statements
check_run popr_1.tmz 160 "$zone_records" 1 zones.txt
echo "largest zones table: $zone_lines lines, $zone_bytes bytes, $zone_records records of 160 bytes," \
  "$zone_statements console statements"
"$timer" -n "$pairs" --bytes "$zone_bytes" popr floor -- "$popr" 1 zones.txt \
  -- "$floor" "$zone_statements" zones.txt popr_1.tmz 160 "$zone_records"

echo "usage run: popr without arguments against a C program that does nothing"
"$timer" -n "$pairs" popr nothing -- "$popr" -- "$nothing"

read_counts "$tables" zones big.txt --bytes "$big_bytes"
check_run popr_2.tmz 160 "$records" 2 big.txt
echo "large zones table: $lines lines, $bytes bytes, $records records of 160 bytes," \
  "$statements console statements"
"$timer" -n "$pairs" --bytes "$bytes" popr floor -- "$popr" 2 big.txt \
  -- "$floor" "$statements" big.txt popr_2.tmz 160 "$records"
rm -f big.txt popr_2.tmz

read_counts "$tables" summer summer.txt 16000
check_run popr_3.som 23 "$records" 3 zones.txt summer.txt
echo "largest zones table and a summer table of $lines lines, $bytes bytes, $records records of 23 bytes"
"$timer" -n "$pairs" --bytes $((zone_bytes + bytes)) popr floor -- "$popr" 3 zones.txt summer.txt \
  -- "$floor" $((zone_statements + statements)) zones.txt popr_3.tmz 160 "$zone_records" \
  summer.txt popr_3.som 23 "$records"
