#!/usr/bin/env bash
# The README's conventions, row by row, against every companion:
#
#   conventions_test.sh README BUILD VERSION TZDIR
#
# Each row of the table of situations (Situation | Status | On standard
# error) is made to happen to each companion that the build has
# (BUILD/programs.txt), and the status and standard error are checked
# against the row: its status (or "as it would be", the status of the same
# run with a reader that stays), and its messages (`PROG: FILE: reason` and
# the like, PROG and FILE put in; "nothing" for an empty standard error).
# "Found something" and "done, with notes" are checked against the
# program's row of the table of what each program finds, standard output
# too. The README's "-" is the standard input as the same file named, for
# the programs it names, and a second "-" is a usage mistake. A row the
# test does not know how to make happen fails it, and so do a situation it
# knows that the table has lost, and a program that has no row or no way
# to make a situation happen.
# TZDIR is a time zone database for popr-tzdb.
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
printf 'TMZ\r\n#1 A\r\n4\r\n01.04.1981\r\n4\r\n' > split.txt  # the corrections of popr_3.tmz
"$build/popr/popr" 5 split > /dev/null
{
  printf 'TZN\r\n#1 A\r\n1\r\n'  # a zone at its limit
  for ((k = 1; k <= 9; k++)); do printf '01.0%d.1990\r\n%d\r\n' "$k" "$((k + 1))"; done
} > full.txt
printf 'TMZ\r\n#1 A\r\n3\r\n#2 B\r\n3\r\n' > two.txt
mapfile -t zones < <("$build/popr-tzdb/popr-tzdb" list 2> /dev/null)
# popr-update's sites, on hand-kept tables: one with nothing in use, one
# whose tables' set is in use already (kept as a generation: a note), one
# that a plan is made for, and one whose review of 10,000 zones outlasts
# what a pipe holds.
: > summer.txt
{
  printf 'TMZ\r\n'
  for ((k = 1; k <= 10000; k++)); do printf '#%d Zone%d\r\n3\r\n' "$k" "$k"; done
} > wide.txt
sed 's/^3\r$/4\r/' wide.txt > wide2.txt
for site in none:clean kept:clean plan:clean break:wide2; do
  mkdir "site-${site%%:*}"
  printf 'folder = "site-%s"\nserial = "1"\nzones-table = "%s.txt"\nsummer-table = "summer.txt"\n' \
    "${site%%:*}" "${site#*:}" > "site-${site%%:*}.toml"
done
(cd site-kept && "$build/popr/popr" 1 ../clean ../summer > /dev/null)
(cd site-break && "$build/popr/popr" 1 ../wide ../summer > /dev/null)

# How the situations happen to a program: a function for each program,
# situation_PROGRAM, that sets for the situation $1
#   args   the arguments of the run
#   file   the FILE that its message names
#   env    NAME=VALUE words for its environment
#   input  its standard input (/dev/null unless set)
# and fails for a situation it does not know. Beside the rows of the table:
# "stdin", a run that reads "-" from input, and "stdin_twice", one that
# names "-" twice, which a program that reads no file has not. The output
# of "pipe" and "break" is more than a pipe holds, so that the program is
# still writing when its reader goes or the signal comes. --help,
# --version and the usage mistake (--frobnicate) are the same for all.
situation_popr-check() {
  case $1 in
    done) args=(clean) ;;
    notes) args=(full) file=full.txt ;;
    found) args=(finding) file=finding.txt ;;
    file) args=(missing) file=missing.txt ;;
    output) args=(--json finding) ;;
    pipe | break) args=(--json many) ;;
    stdin) args=(-) input=finding.txt ;;
    stdin_twice) args=(- --summer -) ;;
    *) return 1 ;;
  esac
}
situation_popr-dump() {
  case $1 in
    done | output) args=(popr_1.tmz) ;;
    notes) args=(--names two popr_3.tmz) file=popr_3.tmz ;;
    found) args=(short.tmz) file=short.tmz ;;
    file) args=(missing.tmz) file=missing.tmz ;;
    pipe | break) args=(--json popr_2.tmz) ;;
    stdin) args=(--kind tmz -) input=popr_1.tmz ;;
    stdin_twice) args=(--kind tmz --names - -) ;;
    *) return 1 ;;
  esac
}
situation_popr-tzdb() {
  case $1 in
    done | output) args=(zones Europe/Berlin) ;;
    notes) args=(summer Asia/Kolkata) ;;
    found) args=(zones Nowhere/Zone) ;;
    file) args=(zones Europe/Berlin) env=("TZDIR=$tmp/none") file=$tmp/none ;;
    pipe | break) args=(zones "${zones[@]}" "${zones[@]}" "${zones[@]}" "${zones[@]}" "${zones[@]}") ;;
    *) return 1 ;;
  esac
}
situation_popr-update() {
  case $1 in
    done | output | pipe) args=(--site site-none.toml status) ;;
    notes) args=(--site site-kept.toml plan) ;;
    found) args=(--site site-plan.toml plan) ;;
    file) args=(--site missing.toml status) file=missing.toml ;;
    break) args=(--site site-break.toml plan) ;;
    *) return 1 ;;
  esac
}
situation_popr-diff() {
  case $1 in
    done) args=(popr_1.tmz popr_1.tmz) ;;
    notes) args=(popr_3.tmz popr_5.tmz) ;;
    found | output) args=(popr_1.tmz popr_3.tmz) ;;
    file) args=(missing.tmz popr_1.tmz) file=missing.tmz ;;
    pipe | break) args=(--json popr_2.tmz popr_4.tmz) ;;
    stdin) args=(--kind tmz - popr_3.tmz) input=popr_1.tmz ;;
    stdin_twice) args=(--kind tmz - -) ;;
    *) return 1 ;;
  esac
}

# run PROGRAM SITUATION: the program's run in the situation, its status in
# $got, its standard output and error in the files out and err; fails
# when the program has no such situation.
run() {
  local program=$build/$1/$1
  args=() env=() file='' input=/dev/null
  case $2 in
    help) args=(--help) ;;
    version) args=(--version) ;;
    usage) args=(--frobnicate) ;;
    *) declare -F "situation_$1" > /dev/null && "situation_$1" "$2" || return 1 ;;
  esac
  local command=(env "${env[@]}" "$program" "${args[@]}")
  : > out
  case $2 in
    help) "${command[@]}" > out 2> err; got=$?
      "$program" -h > out.short 2>> err; cmp -s out out.short || echo "-h differs from --help" >> err ;;
    version) "${command[@]}" > out 2> err; got=$?
      [[ $(cat out) == "$1 $version" ]] || echo "the version says '$(cat out)'" >> err ;;
    output) "${command[@]}" < "$input" > /dev/full 2> err; got=$? ;;
    pipe) "${command[@]}" < "$input" > /dev/null 2> err.whole; echo $? > status.whole
      "${command[@]}" < "$input" 2> err | head -c 1 > /dev/null; got=${PIPESTATUS[0]} ;;
    break)
      "${command[@]}" < "$input" > out.whole 2> /dev/null
      local size
      size=$(stat -c %s out.whole)
      if ((size < 262144)); then
        got=none
        echo "its output ($size bytes) does not outlast what a pipe holds" > err
        return 0
      fi
      rm -f fifo && mkfifo fifo
      "${command[@]}" < "$input" > fifo 2> err &
      local pid=$!
      # The program writes only after its handler is installed: its first
      # byte says that it is ready for the signal. It cannot end before the
      # signal, with more to write than the pipe takes; whether the signal
      # finds it in a write or before one, it ends once the reader goes.
      exec 7< fifo
      read -r -N 1 -u 7 _
      kill -INT "$pid"
      exec 7<&-
      wait "$pid"; got=$? ;;
    *) "${command[@]}" < "$input" > out 2> err; got=$? ;;
  esac
  return 0
}

# The lines of the README's table under the header line $1.
table() {
  sed -n "/^$1\$/,/^\$/p" "$readme" | tail -n +3 | sed '/^$/d'
}

trim() { sed 's/^ *//; s/ *$//' <<< "$1"; }

# The messages that a cell of a table gives, each as an extended regular
# expression of a whole line, for program $2 and file $3: its code spans
# that hold PROG or FILE, where "what is wrong", "what was found", "what
# was noted" and "reason" are any text, LINE a line number and KIND a kind
# of finding.
forms() {
  grep -o '`[^`]*`' <<< "$1" | tr -d '`' | grep -E 'PROG|FILE' | grep -v "^PROG $version\$" |
    sed "s|PROG|$2|g; s|FILE|$3|g" |
    sed 's/[][\.*^$(){}+?|]/\\&/g; s/what is wrong/.+/; s/what was found/.+/; s/what was noted/.+/; s/reason/.+/; s/LINE/[0-9]+/; s/KIND/[a-z-]+/'
}

# said CASE CELL PROGRAM FILE: standard error (err) as the cell says: every
# line one of its messages and each of them there, or nothing.
said() {
  local line form ok patterns
  case $2 in
    "nothing more")
      [[ $(cat err) == "$(cat err.whole)" || ! -s err ]] || { fail "$1" "more on standard error: $(cat err)"; return 1; }
      return 0 ;;
    nothing*)
      [[ ! -s err ]] || { fail "$1" "standard error is not empty: $(cat err)"; return 1; }
      return 0 ;;
  esac
  mapfile -t patterns < <(forms "$2" "$3" "$4")
  [[ ${#patterns[@]} -gt 0 ]] || { fail "$1" "the table gives no message: $2"; return 1; }
  while IFS= read -r line; do
    ok=0
    for form in "${patterns[@]}"; do [[ $line =~ ^$form$ ]] && ok=1; done
    [[ $ok == 1 ]] || { fail "$1" "a line that is none of '${patterns[*]}': $line"; return 1; }
  done < err
  for form in "${patterns[@]}"; do
    grep -Eq "^$form\$" err || { fail "$1" "no line '$form' in: $(cat err)"; return 1; }
  done
}

# The situations the test makes happen, by the README's words.
declare -A situation=(
  ["\`-h\` or \`--help\`"]=help
  ["\`--version\`"]=version
  ["done, nothing found or noted"]="done"
  ["done, with notes"]=notes
  ["found something"]=found
  ["a usage mistake"]=usage
  ["a file that cannot be read"]=file
  ["standard output cannot be written"]=output
  ["the reader of standard output has gone"]=pipe
  ["Ctrl-C"]=break
)

mapfile -t rows < <(table '| Situation | Status | On standard error |')
[[ ${#rows[@]} -gt 0 ]] || { echo "FAIL no table of conventions in $readme"; exit 1; }
declare -A found_err=() found_out=() noted=()
while IFS='|' read -r _ name _ err out note _; do
  name=$(trim "$name" | tr -d '`')
  found_err[$name]=$(trim "$err")
  found_out[$name]=$(trim "$out")
  noted[$name]=$(trim "$note")
done < <(table '| Program | Found | On standard error | On standard output | A note |')
mapfile -t programs < <(grep -v '^popr$' "$build/programs.txt" | sed '/^$/d')
declare -A seen=()
usage_said=

for row in "${rows[@]}"; do
  IFS='|' read -r _ words status said _ <<< "$row"
  words=$(trim "$words") status=$(trim "$status") said=$(trim "$said")
  name=${situation[$words]-}
  if [[ -z $name ]]; then
    fail "row '$words'" "a situation the test does not make happen"
    continue
  fi
  seen[$name]=1
  [[ $name == usage ]] && usage_said=$said
  for program in "${programs[@]}"; do
    if ! run "$program" "$name"; then
      fail "$program/$name" "no way to make it happen (situation_$program in this test)"
      continue
    fi
    wanted=$status
    [[ $status == "as it would be" ]] && wanted=$(cat status.whole)
    if [[ $got != "$wanted" ]]; then
      fail "$program/$name" "status $got, not $wanted ($status); $(cat err)"
      continue
    fi
    cell=$said
    case $name in
      help) [[ -s out ]] || { fail "$program/$name" "no help on standard output"; continue; } ;;
      notes)
        cell=${noted[$program]-}
        if [[ -z $cell ]]; then
          fail "$program/$name" "no row in the table of what each program finds"
          continue
        fi
        # A note among the output: each code span of the cell is there.
        if [[ $cell == *"on standard output"* ]]; then
          mapfile -t spans < <(grep -o '`[^`]*`' <<< "$cell" | tr -d '`')
          for span in "${spans[@]}"; do
            grep -qF -- "$span" out || { fail "$program/$name" "no '$span' on standard output: $(cat out)"; continue 2; }
          done
          cell=nothing
        fi ;;
      found)
        cell=${found_err[$program]-}
        if [[ -z $cell ]]; then
          fail "$program/$name" "no row in the table of what each program finds"
          continue
        fi
        case ${found_out[$program]} in
          nothing*) [[ ! -s out ]] || { fail "$program/$name" "standard output is not empty: $(cat out)"; continue; } ;;
          *) [[ -s out ]] || { fail "$program/$name" "nothing on standard output"; continue; } ;;
        esac ;;
    esac
    said "$program/$name" "$cell" "$program" "$file" && passed=$((passed + 1))
  done
done

for name in "${situation[@]}"; do
  [[ -n ${seen[$name]-} ]] || fail "table" "no row for the situation '$name'"
done

# "-" is the standard input for the programs the README names: the run
# reads it as it reads the same file named (a message names the file, or
# "(standard input)"), and a second "-" is the usage mistake of the table.
readers=$(tr '\n' ' ' < "$readme" | grep -o 'A file named `-` is the standard input for [^;]*' |
  grep -o '`popr[a-z-]*`' | tr -d '`')
[[ -n $readers ]] || fail "standard input" "the README names no program that reads -"
for program in "${programs[@]}"; do
  if ! run "$program" stdin; then
    grep -qx "$program" <<< "$readers" && fail "$program/stdin" "the README says it reads -, the test knows no run"
    continue
  fi
  grep -qx "$program" <<< "$readers" || fail "$program/stdin" "it reads -, and the README does not say so"
  from_stdin=$got
  sed "s|(standard input)|$input|g" out > out.stdin
  sed "s|(standard input)|$input|g" err > err.stdin
  named=()
  for arg in "${args[@]}"; do [[ $arg == - ]] && named+=("$input") || named+=("$arg"); done
  "$build/$program/$program" "${named[@]}" > out 2> err
  named_status=$?
  if [[ $from_stdin != "$named_status" ]] || ! cmp -s out out.stdin || ! cmp -s err err.stdin; then
    fail "$program/stdin" "status $from_stdin, named $named_status; $(diff out out.stdin; diff err err.stdin)"
  elif [[ ! -s out && ! -s err ]]; then
    fail "$program/stdin" "nothing said of the standard input"
  else
    passed=$((passed + 1))
  fi
  if ! run "$program" stdin_twice; then
    fail "$program/stdin_twice" "no run that names - twice"
  elif [[ $got != 2 ]]; then
    fail "$program/stdin_twice" "status $got, not 2; $(cat err)"
  else
    said "$program/stdin_twice" "$usage_said" "$program" "" && passed=$((passed + 1))
  fi
done

kit_end
