#!/usr/bin/env bash
# The README's table of conventions, row by row, against every companion:
#
#   conventions_test.sh README BUILD VERSION TZDIR
#
# Each row of the table (Situation | Status | On standard error) is made to
# happen to each companion that the build has (BUILD/programs.txt), and the
# status and standard error are checked against the row: its status (or
# "as it would be", the status of the same run with a reader that stays),
# and its messages (`PROG: FILE: reason` and the like, PROG and FILE put in;
# "nothing" for an empty standard error). A row the test does not know how
# to make happen fails it, and so does a situation it knows that the table
# has lost. TZDIR is a time zone database for popr-tzdb.
set -uo pipefail
set -m  # background jobs in their own group, where Ctrl-C is not ignored

readme=$(realpath "$1") build=$(realpath "$2") version=$3 tzdir=$(realpath "$4")
# shellcheck source=support/kit.sh
source "$(dirname "$0")/support/kit.sh"
kit_begin conventions
export TZDIR=$tzdir

# Fixtures: tables and record files, small and large.
printf 'TMZ\r\n#1 A\r\n3\r\n01.04.1981\r\n4\r\n' > clean.txt
printf 'TMZ\r\n#1 A\r\n3\r\n01.04.1981 \r\n4\r\n' > finding.txt
{
  printf 'TMZ\r\n'
  for ((k = 1; k <= 3000; k++)); do printf '#%d Z\r\n3\r\n01.04.1981 \r\n4\r\n' "$k"; done
} > many.txt
"$build/popr/popr" 1 clean > /dev/null
"$build/popr/popr" 2 many > /dev/null
printf 'TMZ\r\n#1 A\r\n4\r\n' > other.txt
"$build/popr/popr" 3 other > /dev/null
sed 's/^01\.04\.1981 \r$/01.04.1982\r/' many.txt > many2.txt
"$build/popr/popr" 4 many2 > /dev/null
head -c 100 popr_1.tmz > short.tmz
zones=$("$build/popr-tzdb/popr-tzdb" list 2> /dev/null | head -400 | tr '\n' ' ')

# The runs of a program for each situation: its arguments, and where its
# standard input comes from ("-" as FILE) when that matters.
args() { # program situation
  case $1:$2 in
    popr-check:done) echo clean ;;
    popr-check:found) echo finding ;;
    popr-check:file) echo missing ;;
    popr-check:output) echo --json finding ;;
    popr-check:pipe) echo --json many ;;
    popr-check:break) echo - ;;
    popr-dump:done) echo popr_1.tmz ;;
    popr-dump:found) echo short.tmz ;;
    popr-dump:file) echo missing.tmz ;;
    popr-dump:output) echo popr_1.tmz ;;
    popr-dump:pipe) echo --json popr_2.tmz ;;
    popr-dump:break) echo --kind tmz - ;;
    popr-tzdb:done) echo zones Europe/Berlin ;;
    popr-tzdb:found) echo zones Nowhere/Zone ;;
    popr-tzdb:file) echo zones Europe/Berlin ;;  # with TZDIR a folder that is not there
    popr-tzdb:output) echo zones Europe/Berlin ;;
    popr-tzdb:pipe | popr-tzdb:break) echo zones $zones $zones ;;
    popr-diff:done) echo popr_1.tmz popr_1.tmz ;;
    popr-diff:found) echo popr_1.tmz popr_3.tmz ;;
    popr-diff:file) echo missing.tmz popr_1.tmz ;;
    popr-diff:output) echo popr_1.tmz popr_3.tmz ;;
    popr-diff:pipe) echo --json popr_2.tmz popr_4.tmz ;;
    popr-diff:break) echo --kind tmz - popr_1.tmz ;;
  esac
}
# The FILE a situation's message names.
file_of() { # program situation
  case $1 in
    popr-check) echo missing.txt ;;
    popr-tzdb) echo "$tmp/none" ;;
    *) echo missing.tmz ;;
  esac
}

# run PROGRAM SITUATION: the status, then standard error, of the program
# in the situation.
run() {
  local program=$build/$1/$1 status
  # The word splitting of the arguments is wanted.
  # shellcheck disable=SC2046
  case $2 in
    help) "$program" --help > out 2> err; status=$?
      "$program" -h > out.short 2>> err; cmp -s out out.short || echo "-h differs from --help" >> err ;;
    version) "$program" --version > out 2> err; status=$?
      [[ $(cat out) == "$1 $version" ]] || echo "the version says '$(cat out)'" >> err ;;
    usage) "$program" --frobnicate > out 2> err; status=$? ;;
    file) if [[ $1 == popr-tzdb ]]; then
        TZDIR=$tmp/none "$program" $(args "$1" file) > out 2> err
      else
        "$program" $(args "$1" file) > out 2> err
      fi
      status=$? ;;
    output) "$program" $(args "$1" output) > /dev/full 2> err; status=$? ;;
    pipe) "$program" $(args "$1" pipe) > /dev/null 2> err.whole; echo $? > status.whole
      "$program" $(args "$1" pipe) 2> err | head -c 1 > /dev/null; status=${PIPESTATUS[0]} ;;
    break)
      rm -f fifo && mkfifo fifo
      if [[ $1 == popr-tzdb ]]; then
        # A reader that never reads: the writes stop when the pipe is full.
        exec 7<> fifo
        "$program" $(args "$1" break) > fifo 2> err &
      else
        # A writer that never writes: the read waits.
        exec 7<> fifo
        "$program" $(args "$1" break) < fifo > out 2> err &
      fi
      local pid=$!
      sleep 0.5
      kill -INT "$pid"
      wait "$pid"; status=$?
      exec 7>&- ;;
    *) "$program" $(args "$1" "$2") > out 2> err; status=$? ;;
  esac
  echo "$status"
}

# The situations the test makes happen, by the README's words.
declare -A situation=(
  ["\`-h\` or \`--help\`"]=help
  ["\`--version\`"]=version
  ["done, nothing found"]=done
  ["found something"]=found
  ["a usage mistake"]=usage
  ["a file that cannot be read"]=file
  ["standard output cannot be written"]=output
  ["the reader of standard output has gone"]=pipe
  ["Ctrl-C"]=break
)

mapfile -t rows < <(sed -n '/^| Situation | Status | On standard error |$/,/^$/p' "$readme" | tail -n +3 |
  sed '/^$/d')
[[ ${#rows[@]} -gt 0 ]] || { echo "FAIL no table of conventions in $readme"; exit 1; }
mapfile -t programs < <(grep -v '^popr$' "$build/programs.txt" | sed '/^$/d')
declare -A seen=()

for row in "${rows[@]}"; do
  IFS='|' read -r _ words status said _ <<< "$row"
  words=$(sed 's/^ *//; s/ *$//' <<< "$words")
  status=$(sed 's/^ *//; s/ *$//' <<< "$status")
  said=$(sed 's/^ *//; s/ *$//' <<< "$said")
  name=${situation[$words]-}
  if [[ -z $name ]]; then
    fail "row '$words'" "a situation the test does not make happen"
    continue
  fi
  seen[$name]=1
  for program in "${programs[@]}"; do
    got=$(run "$program" "$name")
    err=$(cat err)
    wanted=$status
    [[ $status == "as it would be" ]] && wanted=$(cat status.whole)
    if [[ $got != "$wanted" ]]; then
      fail "$program/$name" "status $got, not $wanted ($status); $err"
      continue
    fi
    # The messages of the row, PROG and FILE put in: each must be a line of
    # standard error, in that order, and no other line may be there but
    # what was found.
    mapfile -t forms < <(grep -o '`[^`]*`' <<< "$said" | tr -d '`' | grep -E 'PROG' |
      grep -v "^PROG $version\$" | sed "s|PROG|$program|g; s|FILE|$(file_of "$program" "$name")|g")
    case $said in
      "nothing more") [[ $err == "$(cat err.whole 2> /dev/null)" || -z $err ]] ||
        { fail "$program/$name" "more on standard error: $err"; continue; } ;;
      nothing*) [[ -z $err ]] || { fail "$program/$name" "standard error is not empty: $err"; continue; } ;;
      "what was found") [[ -n $err || $program == popr-diff ]] ||
        { fail "$program/$name" "nothing was said"; continue; } ;;
    esac
    ok=1
    for form in "${forms[@]}"; do
      # "what is wrong", "reason": any text.
      pattern=$(sed 's/[][\.*^$]/\\&/g; s/what is wrong/.+/; s/reason/.+/' <<< "$form")
      grep -Eq "^$pattern\$" <<< "$err" || { ok=0; fail "$program/$name" "no line '$form' in: $err"; }
    done
    [[ ${#forms[@]} -gt 0 ]] && [[ $(wc -l <<< "$err") != "${#forms[@]}" ]] &&
      { ok=0; fail "$program/$name" "other lines beside '${forms[*]}': $err"; }
    [[ $ok == 1 ]] && passed=$((passed + 1))
  done
done

for name in "${situation[@]}"; do
  [[ -n ${seen[$name]-} ]] || fail "table" "no row for the situation '$name'"
done

# "-" is the standard input where a program reads files.
for program in popr-check popr-dump popr-diff; do
  grep -qx "$program" "$build/programs.txt" || continue
  case $program in
    popr-check) want=1; "$build/$program/$program" - < finding.txt > out 2> err ;;
    popr-dump) want=0; "$build/$program/$program" --kind tmz - < popr_1.tmz > out 2> err ;;
    popr-diff) want=1; "$build/$program/$program" --kind tmz - popr_3.tmz < popr_1.tmz > out 2> err ;;
  esac
  status=$?
  if [[ $status == "$want" && -s $( [[ $program == popr-check ]] && echo err || echo out) ]]; then
    passed=$((passed + 1))
  else
    fail "$program/standard_input" "status $status: $(cat err)"
  fi
done

kit_end
