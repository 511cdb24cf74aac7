#!/usr/bin/env bash
# make bench: how long popr takes against its floor, and each companion
# against popr on the same input, whole processes with standard output and
# error on /dev/null, the two of a pair run in turn.
#
#   bench/run.sh [--build DIR | --use DIR] [--pairs N] [--big-bytes N] [--jobs N]
#
# --build DIR (the default, build-bench) configures the programs as the
# release preset builds them, and builds them and the benchmark tools there;
# --use DIR takes them as already built.
# Prints, for each row, the medians of both sides and the median of the
# pairwise ratios, then a table of every ratio with its goal: popr within
# 1.25 times its floor (the largest zones table, a usage run, a 100 MB zones
# table, the largest table with a large summer table), each companion within
# 3 times popr (popr-check on the largest zones table and on a large summer
# table, popr-dump in its four forms on their records, popr-diff on two
# sets differing in a few zones, popr-tzdb zones of every zone of the
# installed database, with its floor beside it: CCTZ making the zones), and
# popr-update plan of a site of every zone within 3 times the steps it takes
# the place of. A program the build lacks is left out with a note.
# Only ratios measured in one run mean anything: the machine's speed drifts,
# and other work shares it. The exit status never depends on a time.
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
  # The release preset: the programs as they are packaged.
  (cd "$root" && cmake --preset release -B "$build" -DPOPR_TESTS=OFF -DPOPR_BENCH=ON >/dev/null)
  cmake --build "$build" -j "$jobs" --target programs popr-bench-tables popr-io-floor \
    popr-do-nothing popr-bench-pairs >/dev/null
  # popr-tzdb's floor, where the build has popr-tzdb's library (CCTZ).
  # grep reads the whole list: stopping at the first match would break cmake's pipe.
  if cmake --build "$build" --target help | grep '^\.\.\. popr-tzdb-floor$' >/dev/null; then
    cmake --build "$build" -j "$jobs" --target popr-tzdb-floor >/dev/null
  fi
fi
tables=$build/bench/popr-bench-tables
timer=$build/bench/popr-bench-pairs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The programs timed run from copies, as an installation writes them: a file
# as the linker left it starts measurably slower than a copy of it (a usage
# run of popr by about a tenth, on this machine), which no program's own work
# accounts for.
bin=$work/bin
mkdir "$bin"
for program in "$build"/bin/*; do
  if [ -e "$program" ]; then cp -L "$program" "$bin/"; fi
done
cp "$build/popr/popr" "$build/bench/popr-io-floor" "$build/bench/popr-do-nothing" "$bin/"
if [ -x "$build/bench/popr-tzdb-floor" ]; then cp "$build/bench/popr-tzdb-floor" "$bin/"; fi
popr=$bin/popr
floor=$bin/popr-io-floor
nothing=$bin/popr-do-nothing
summary=$work/summary.tsv
: >"$summary"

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

# expect STATUS COMMAND...: runs the command once as the timer will and
# stops the benchmark, showing why, when it does not end with STATUS.
expect() {
  local status=$1 got=0
  shift
  "$@" >"$work/out" 2>"$work/err" </dev/null || got=$?
  if [ "$got" != "$status" ]; then
    echo "bench: $* ended with $got, not $status:" >&2
    tail -n 5 "$work/err" >&2
    exit 1
  fi
}

# pair GOAL ROW TIMER-ARGUMENTS...: one row of the table, timed.
pair() {
  local goal=$1 row=$2
  shift 2
  "$timer" -n "$pairs" --goal "$goal" --summary "$summary" --row "$row" "$@"
}

# present ROW PROGRAM...: whether the build has every program named; a row
# that needs one it lacks is left out, and the table says so.
present() {
  local row=$1 program
  shift
  for program in "$@"; do
    if [ ! -x "$bin/$program" ]; then
      echo "$program: not in this build, its row left out"
      printf '%s\t-\t-\tleft out\n' "$row" >>"$summary"
      return 1
    fi
  done
}

echo "popr benchmark: $(basename "$build") build, $pairs interleaved pairs, console on /dev/null"
echo
echo "popr against its floor"

read_counts "$tables" zones zones.txt
zone_lines=$lines zone_bytes=$bytes zone_records=$records zone_statements=$statements
check_run popr_1.tmz 160 "$zone_records" 1 zones.txt
echo "largest zones table: $zone_lines lines, $zone_bytes bytes, $zone_records records of 160 bytes," \
  "$zone_statements console statements"
pair 1.25 "popr / floor, largest zones table" --bytes "$zone_bytes" popr floor -- "$popr" 1 zones.txt \
  -- "$floor" "$zone_statements" zones.txt popr_1.tmz 160 "$zone_records"

echo "usage run: popr without arguments against a C program that does nothing"
pair 1.25 "popr / nothing, usage run" popr nothing -- "$popr" -- "$nothing"

read_counts "$tables" zones big.txt --bytes "$big_bytes"
check_run popr_2.tmz 160 "$records" 2 big.txt
echo "large zones table: $lines lines, $bytes bytes, $records records of 160 bytes," \
  "$statements console statements"
pair 1.25 "popr / floor, $((bytes / 1000000)) MB zones table" --bytes "$bytes" popr floor \
  -- "$popr" 2 big.txt -- "$floor" "$statements" big.txt popr_2.tmz 160 "$records"
rm -f big.txt popr_2.tmz

read_counts "$tables" summer summer.txt 16000
summer_lines=$lines summer_bytes=$bytes summer_records=$records summer_statements=$statements
check_run popr_3.som 23 "$summer_records" 3 zones.txt summer.txt
echo "largest zones table and a summer table of $summer_lines lines, $summer_bytes bytes," \
  "$summer_records records of 23 bytes"
pair 1.25 "popr / floor, zones and summer tables" --bytes $((zone_bytes + summer_bytes)) popr floor \
  -- "$popr" 3 zones.txt summer.txt \
  -- "$floor" $((zone_statements + summer_statements)) zones.txt popr_3.tmz 160 "$zone_records" \
  summer.txt popr_3.som 23 "$summer_records"
rm -f popr_3.tmz popr_3.som

echo
echo "each companion against popr on the same input"
# The records of the two tables, as popr-dump and popr-diff read them.
"$popr" 1 zones.txt summer.txt >/dev/null

# The generated tables draw findings: popr-check ends with 1.
row="popr-check / popr, largest zones table"
if present "$row" popr-check; then
  echo "popr-check on the largest zones table"
  expect 1 "$bin/popr-check" zones.txt
  pair 3 "$row" popr-check popr -- --status 1 "$bin/popr-check" zones.txt -- "$popr" 1 zones.txt
fi

# popr compiles a summer table only after a zones table: one of one zone.
printf 'TMZ\r\n#1\r\n3\r\n' >one.txt
"$popr" 2 one.txt summer.txt >/dev/null
row="popr-check / popr, summer table"
if present "$row" popr-check; then
  echo "popr-check on the summer table, popr on it after a zones table of one zone"
  expect 1 "$bin/popr-check" --summer summer.txt
  pair 3 "$row" popr-check popr -- --status 1 "$bin/popr-check" --summer summer.txt \
    -- "$popr" 2 one.txt summer.txt
fi

# The zone records of the largest table against popr compiling it, the
# summer records against popr compiling the summer table.
for kind in zone summer; do
  if [ "$kind" = zone ]; then
    records=popr_1.tmz compile=("$popr" 1 zones.txt)
  else
    records=popr_2.som compile=("$popr" 2 one.txt summer.txt)
  fi
  for form in listing --json --source --html; do
    row="popr-dump $form / popr, $kind records"
    if present "$row" popr-dump; then
      options=()
      case "$form" in
        listing) ;;
        --html) options=(--html page.html) ;;
        *) options=("$form") ;;
      esac
      echo "popr-dump $form on the $kind records ($records), popr compiling them"
      expect 0 "$bin/popr-dump" "${options[@]}" "$records"
      pair 3 "$row" popr-dump popr -- "$bin/popr-dump" "${options[@]}" "$records" -- "${compile[@]}"
    fi
  done
done
rm -f page.html popr_2.tmz popr_2.som

# The set in use and a new one, compiled from the largest zones table and
# from a copy of it whose zones 400, 800, 1200 and 1600 start with another
# value; the same summer records.
mkdir old new
cp popr_1.tmz popr_1.som old/
"$tables" zones changed.txt --vary 400 >/dev/null
(cd new && "$popr" 1 ../changed.txt ../summer.txt >/dev/null)
row="popr-diff / popr, two sets differing in 4 zones"
if present "$row" popr-diff; then
  echo "popr-diff on two sets differing in 4 zones, popr compiling the new one"
  expect 1 "$bin/popr-diff" old new
  pair 3 "$row" popr-diff popr -- --status 1 "$bin/popr-diff" old new \
    -- "$popr" 5 changed.txt summer.txt
fi
rm -f popr_5.tmz popr_5.som

row="popr-tzdb zones / popr, every zone of the database"
if present "$row" popr-tzdb; then
  mapfile -t zones < <("$bin/popr-tzdb" list)
  "$bin/popr-tzdb" zones "${zones[@]}" >tzdb.txt
  echo "popr-tzdb zones of the ${#zones[@]} zones of the installed database," \
    "popr compiling the table it writes ($(stat -c %s tzdb.txt) bytes)"
  pair 3 "$row" popr-tzdb popr -- "$bin/popr-tzdb" zones "${zones[@]}" -- "$popr" 6 tzdb.txt
  # What popr-tzdb cannot go below: its database opened and CCTZ making the
  # zone of every compiled file, or the files only read. No goal: they show
  # how far the goal above lies from the floor.
  if [ -x "$bin/popr-tzdb-floor" ]; then
    echo "popr-tzdb's floor: the database opened and CCTZ making every zone, against popr;" \
      "popr-tzdb against it; the compiled files only read, against popr"
    "$timer" -n "$pairs" cctz-floor popr -- "$bin/popr-tzdb-floor" "${zones[@]}" -- "$popr" 6 tzdb.txt
    "$timer" -n "$pairs" popr-tzdb cctz-floor -- "$bin/popr-tzdb" zones "${zones[@]}" \
      -- "$bin/popr-tzdb-floor" "${zones[@]}"
    "$timer" -n "$pairs" read-floor popr -- "$bin/popr-tzdb-floor" --read "${zones[@]}" -- "$popr" 6 tzdb.txt
  fi
fi
rm -f popr_6.tmz

# popr-update plan of a site of every zone against the sum of the steps it
# takes the place of: the tables written from the database, their check,
# their compilation and the review against the set in use.
row="popr-update plan / its steps, every zone of the database"
if present "$row" popr-update popr-tzdb popr-check popr-diff; then
  # TALVIK's folder holds the set of this database: nothing would change.
  "$bin/popr-tzdb" summer Europe/Berlin >tzsummer.txt
  mkdir talvik
  (cd talvik && "$popr" 1 ../tzdb.txt ../tzsummer.txt >/dev/null)
  {
    printf 'folder = "%s"\nserial = "1"\nformat = "tmz"\nsummer-zone = "Europe/Berlin"\nzones = [' \
      "$work/talvik"
    printf '"%s", ' "${zones[@]}"
    printf ']\n'
  } >site.toml
  echo "popr-update plan of a site of every zone, against its steps one after the other"
  pair 3 "$row" popr-update steps -- "$bin/popr-update" plan --site site.toml \
    -- "$bin/popr-tzdb" zones "${zones[@]}" --then "$bin/popr-tzdb" summer Europe/Berlin \
    --then "$bin/popr-check" tzdb.txt --summer tzsummer.txt --then "$popr" 1 tzdb.txt tzsummer.txt \
    --then "$bin/popr-diff" --old-names tzdb.txt --new-names tzdb.txt --html review.html \
    talvik/popr_1.tmz popr_1.tmz \
    --then "$bin/popr-diff" --html review-summer.html talvik/popr_1.som popr_1.som
fi

echo
echo "every ratio against its goal (the median of the pairwise ratios; within the goal passes)"
awk -F '\t' '
  { rows[NR] = $0; if (length($1) > width) width = length($1) }
  END {
    printf "  %-*s  %6s  %5s  %s\n", width, "", "ratio", "goal", ""
    for (k = 1; k <= NR; ++k) {
      split(rows[k], f, "\t")
      printf "  %-*s  %6s  %5s  %s\n", width, f[1], f[2], f[3], f[4]
    }
  }' "$summary"
