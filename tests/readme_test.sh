#!/usr/bin/env bash
#!/usr/bin/env bash
# The README's operator's routine and its worked example of popr-update, run
# as the README writes them:
#
#   readme_test.sh BUILD SOURCE ZIC
#
# The routine: the commands of its block, in their order, on the site file
# it copies (examples/site.toml, with its folder and its tzdir set), from no
# set to a first set (put in place as the README says a first set is), to an
# update from the database edited as an update edits it, and back, each
# apply and rollback answering its question on a terminal; after each step
# status says the files TALVIK reads are whole and the generation's. The
# worked example: each command of its transcript, on the site file it shows
# and a folder holding what it shows, prints what the transcript shows (but
# for the times and the database's version).
set -uo pipefail

build=$(realpath "$1") source=$(realpath "$2") zic=$3
# shellcheck source=support/kit.sh
source "$(dirname "$0")/support/kit.sh"
kit_begin readme

readme=$source/README.md
export PATH="$build/bin:$PATH" POPR_SITE="$tmp/etc/popr/site.toml"
installed=${TZDIR:-/usr/share/zoneinfo}

# The installed database and an update of it: Asia/Kathmandu a quarter of an
# hour further from 2030, in a database of a later version.
"$zic" -d old "$installed/tzdata.zi" || { echo "zic failed"; exit 1; }
cp "$installed/tzdata.zi" old/tzdata.zi
sed -e '1s/^# version .*/# version 2099a/' -e '/^Z Asia\/Kathmandu /,/^Z /s/^5:45 - %z$/5:45 - %z 2030\n6 - %z/' \
  "$installed/tzdata.zi" > updated.zi
check databases/edited "$(diff "$installed/tzdata.zi" updated.zi | grep -c '^>')" 3
"$zic" -d new updated.zi || { echo "zic failed"; exit 1; }
cp updated.zi new/tzdata.zi

# on_terminal ANSWER COMMAND: COMMAND on a terminal, ANSWER typed once it
# asks (or has ended); its status, and what the terminal showed in out.
on_terminal() {
  rm -f typed && mkfifo typed
  script -qec "$2" /dev/null < typed > out.tty 2>&1 &
  local run=$! waited
  exec 9> typed
  for ((waited = 0; waited < 200; waited++)); do
    grep -q '\[y/N\] ' out.tty || ! kill -0 $run 2> /dev/null && break
    sleep 0.05
  done
  (printf '%s\n' "$1" >&9) 2> /dev/null  # a run that has ended reads nothing
  exec 9>&-
  wait $run
  local status=$?
  tr -d '\r' < out.tty > out
  return $status
}

# --- The routine. ----------------------------------------------------------
block=$(awk '/^## The operator.s routine/ { inside = 1 } inside && /^```sh$/ { code = 1; next }
             code && /^```$/ { exit } code' "$readme")
declare -A routine
while read -r line; do
  command=$(sed 's/ *#.*//' <<< "$line")
  case $command in
    sudo\ *) setup=$command ;;
    popr-update\ *) routine[${command#popr-update }]=$command ;;
    *) fail routine/block "a line the test does not know: $line" ;;
  esac
done <<< "$block"
check routine/commands "$(printf '%s\n' "${!routine[@]}" | sort | paste -sd ' ')" "apply plan rollback status"
first=$(grep -o '`popr-update apply --accept first-set`' "$readme" | tr -d '`')
check routine/first_set "$first" "popr-update apply --accept first-set"

# The site file where the README puts it, here under $tmp; then its folder
# and database, which an operator sets.
(cd "$source" && eval "$(sed -e 's/sudo //g' -e "s#/etc/popr#$tmp/etc/popr#g" <<< "$setup")") || fail routine/setup "$setup"
check routine/site "$(cmp "$source/examples/site.toml" "$POPR_SITE" && echo copied)" copied
sed -i -e "s#^folder = .*#folder = \"$tmp/srv/talvik\"#" -e "s#^\#   tzdir = .*#tzdir = \"$tmp/old\"#" "$POPR_SITE"
check routine/site_set "$(grep -c -e "^folder = \"$tmp/srv/talvik\"" -e "^tzdir = \"$tmp/old\"" "$POPR_SITE")" 2

# status_says CASE GENERATION: the README's status, and the same as JSON.
status_says() {
  eval "${routine[status]}" > out 2> err
  check "$1/status" "$?" 0
  check "$1/whole" "$(grep -c "^the files TALVIK reads: whole, the same as $2: popr_1.som popr_1.tmz$" out)" 1
  eval "${routine[status]} --json" > out.json
  check "$1/json" "$(jq -r '"\(.current) \(.whole)"' out.json)" "$2 true"
}

# The folder's own folder is there, as /srv is.
mkdir -p "$tmp/srv"
eval "${routine[plan]}" > out 2> err
check routine/first/plan "$?" 1
said="plan 0001: [0-9]+ differences against no set in use; a second look: first-set"
check routine/first/said "$([[ $(tail -1 out) =~ ^$said$ ]] && echo said)" said
on_terminal y "${routine[apply]}"
check routine/first/apply_refused "$?" 2
check routine/first/why "$(grep -c 'asks for a second look (first-set)' out)" 1
check routine/first/nothing_yet "$(ls "$tmp/srv/talvik" | grep -c '^popr_')" 0
on_terminal y "$first"
check routine/first/apply "$?" 0
check routine/first/asked "$(head -1 out)" "Put plan 0001 in place in $tmp/srv/talvik? [y/N] y"
status_says routine/first 0001
firstSet=$(cd "$tmp/srv/talvik" && sha256sum popr_1.*)

sed -i "s#^tzdir = .*#tzdir = \"$tmp/new\"#" "$POPR_SITE"
eval "${routine[plan]}" > out 2> err
check routine/update/plan "$?" 1
check routine/update/review "$(grep -c '^  Asia/Kathmandu: from 01.01.2030: 6 (was 5.75)$' out)" 1
check routine/update/said "$(tail -1 out)" "plan 0002: 1 difference against 0001"
on_terminal y "${routine[apply]}"
check routine/update/apply "$?" 0
status_says routine/update 0002

on_terminal y "${routine[rollback]}"
check routine/back/rollback "$?" 0
status_says routine/back 0001
check routine/back/bytes "$(cd "$tmp/srv/talvik" && sha256sum popr_1.*)" "$firstSet"
on_terminal y "${routine[rollback]}"
check routine/again/rollback "$?" 0
status_says routine/again 0002

# --- The worked example. ---------------------------------------------------
# Its transcript: "$ COMMAND" lines, each followed by what it prints.
example=$(awk '/^A worked example:/ { inside = 1 } inside && /^```$/ { if (code) exit; code = 1; next } code' "$readme")
folder=$tmp/example/srv/talvik site=$tmp/example/site.toml
export POPR_SITE=$site
mkdir -p "$folder"
# The set in use as the old routine made it: its zones table beside it.
popr-tzdb zones Europe/Kaliningrad Europe/Moscow > "$folder/zones.txt"
popr-tzdb summer Europe/Berlin > "$folder/../summer.txt"
(cd "$folder" && popr 1 zones.txt ../summer.txt > /dev/null)
# As the example shows it: times and the database's version aside, and the
# folder and the site file where the example has them.
shown() {
  sed -e "s#$folder#/srv/talvik#g" -e "s#$site#/etc/popr/site.toml#g" -e 's/[0-9-]\{10\}T[0-9:]\{8\}Z/TIME/g' \
    -e 's/\b20[0-9][0-9][a-z]\{1,2\}\b/VERSION/g'
}
run_example() { # COMMAND EXPECTED
  local command=${1//\/srv\/talvik/$folder}
  command=${command//\/etc\/popr\/site.toml/$site}
  if [[ $1 == "cat /etc/popr/site.toml" ]]; then
    # The site file is what the example shows.
    sed "s#/srv/talvik#$folder#" <<< "$2" > "$site"
  fi
  local answer
  answer=$(sed -n '1s/.*\[y\/N\] //p' <<< "$2")
  if [[ -n $answer ]]; then
    on_terminal "$answer" "$command"
  else
    bash -c "$command" > out 2>&1
  fi
  if [[ $1 == "ls "* ]]; then
    # In columns on a terminal, a name a line here.
    check "example/$1" "$(xargs < out)" "$(xargs <<< "$2")"
  else
    check "example/$1" "$(shown < out)" "$(shown <<< "$2")"
  fi
}
commands=0 expected="" command=""
while IFS= read -r line; do
  if [[ $line == '$ '* ]]; then
    [[ -n $command ]] && run_example "$command" "$expected"
    command=${line#\$ } expected="" commands=$((commands + 1))
  else
    expected+="${expected:+$'\n'}$line"
  fi
done <<< "$example"
[[ -n $command ]] && run_example "$command" "$expected"
check example/commands "$commands" 8

kit_end
