#!/usr/bin/env bash
# The operator's routine with popr-update, end to end, on two time zone
# databases of its own: tests/tzdb/popr-test.zi compiled with zic, and a copy
# edited as a database update edits (a change of offset a day later, another
# offset, a summer rule a year later):
#
#   routine_test.sh BUILD SOURCE ZIC
#
# Three sites: a TMZ site (layout files) and a TZN site (layout link) on
# the databases, and a site with hand-kept tables whose set was put in
# place by hand before. On each: plan, apply, a second update, rollback,
# status and history, the review and the JSON read by jq; after each step
# the folder TALVIK reads holds exactly the set status names. The listing,
# the status and the page of the change are kept in $POPR_SCREENSHOTS when
# that is set.
set -uo pipefail

build=$(realpath "$1") source=$(realpath "$2") zic=$3
# shellcheck source=support/kit.sh
source "$(dirname "$0")/support/kit.sh"
kit_begin routine

# The two databases.
sed -e 's/^3 - MSK 2011 Mar 26 23u$/3 - MSK 2011 Mar 27 23u/' -e 's/^5:45 - %z$/5:40 - %z/' \
  -e 's/^R PN 1981 ma /R PN 1982 ma /' "$source/tests/tzdb/popr-test.zi" > edited.zi
check edits "$(diff "$source/tests/tzdb/popr-test.zi" edited.zi | grep -c '^>')" 4
for db in old:"$source/tests/tzdb/popr-test.zi" new:edited.zi; do
  "$zic" -d "${db%%:*}" "${db#*:}" || { echo "zic failed"; exit 1; }
  cp "${db#*:}" "${db%%:*}/tzdata.zi"
done
update=$build/popr-update/popr-update

# u SITE ARG...: popr-update on SITE, its standard input not a terminal; the
# status, and its output in out (standard output) and err.
u() {
  local site=$1
  shift
  "$update" --site "$site.toml" "$@" < /dev/null > out 2> err
}
# The record files in the folder TALVIK reads, with their sums.
in_use() { (cd "$1" && sha256sum popr_* 2> /dev/null); }
# whole CASE SITE FOLDER GENERATION: status says GENERATION is in use and
# the files TALVIK reads are whole and the same as its manifest, and they
# are: their sums are those of the manifest.
whole() {
  u "$2" status --json
  check "$1/status" "$?" 0
  check "$1/whole" "$(jq -r .whole out)" true
  check "$1/current" "$(jq -r .current out)" "$4"
  check "$1/sums" "$(in_use "$3")" "$(jq -r '.files[] | "\(.expected)  \(.name)"' out)"
}

# --- A TMZ site: from no set to a first set, an update, and back. ---------
printf '%s\n' 'folder = "tmz"' 'serial = "7"' 'zones = ["Popr/Shift", "Popr/Half", "Popr/North"]' \
  'summer-zone = "Popr/North"' 'tzdir = "old"' > tmz.toml

u tmz plan
check tmz/first/plan "$?" 1
check tmz/first/said "$(tail -1 out)" "plan 0001: 60 differences against no set in use; a second look: first-set"
u tmz apply --yes
check tmz/first/unaccepted "$?" 2
check tmz/first/nothing_in_place "$(in_use tmz)" ""
u tmz apply --accept first-set
check tmz/first/unasked "$?" 2
u tmz apply --yes --accept first-set
check tmz/first/apply "$?" 0
check tmz/first/in_place "$(cat out)" "plan 0001 is in place in $tmp/tmz: popr_7.som popr_7.tmz"
whole tmz/first tmz tmz 0001
first=$(in_use tmz)

u tmz plan
check tmz/same/plan "$?" 0
check tmz/same/said "$(cat out)" "nothing would change: the set in use (0001) is the same"

sed -i 's/^tzdir = "old"$/tzdir = "new"/' tmz.toml
u tmz plan
check tmz/update/plan "$?" 1
check tmz/update/review "$(cat out)" "popr_7.tmz (against $tmp/tmz/popr_7.tmz):
  Popr/Shift: on 27.03.2011:   3 (was 4)
  Popr/Half:  from 01.01.1986: 5.6666665 (was 5.75)
popr_7.som (against $tmp/tmz/popr_7.som):
  1981: only in the old file
plan 0002: 3 differences against 0001"
check tmz/update/still_first "$(in_use tmz)" "$first"
review=tmz/.popr-update/generations/0002
check tmz/update/review_kept "$(tail -1 "$review/review.txt" 2> /dev/null)" "  1981: only in the old file"
check tmz/update/page "$(grep -c '<svg class="zone-chart"' "$review/review.html")" 2
u tmz status --json
check tmz/update/pending "$(jq -r '"\(.pending.name) \(.pending.differences) \(.pending.base)"' out)" "0002 3 0001"
if [[ -n ${POPR_SCREENSHOTS-} ]]; then
  cp "$review/review.html" "$POPR_SCREENSHOTS/routine-review.html"
  cp "$review/review.txt" "$POPR_SCREENSHOTS/routine-listing.txt"
  cp out "$POPR_SCREENSHOTS/routine-status.json"
fi
u tmz apply --yes
check tmz/update/apply "$?" 0
whole tmz/update tmz tmz 0002
updated=$(in_use tmz)
check tmz/update/changed "$([[ $updated != "$first" ]] && echo yes)" yes

u tmz rollback --yes
check tmz/rollback/status "$?" 0
whole tmz/rollback tmz tmz 0001
check tmz/rollback/bytes "$(in_use tmz)" "$first"
u tmz history --json
check tmz/history "$(jq -r '.generations[] | "\(.name) \(.role) \(.database) \(.differences) \(.zones | length)"' out)" \
  "0001 in use popr-test 60 3
0002 before popr-test 3 3"
# And forward again: the generation rolled back from is the one before.
u tmz rollback --yes
check tmz/forward "$(in_use tmz)" "$updated"

# --- A TZN site, its folder a link to the generation in use. -------------
printf '%s\n' 'folder = "tzn"' 'serial = "2"' 'format = "tzn"' 'since = 1990' \
  'zones = ["Popr/Shift", "Popr/North"]' 'summer-zone = "Popr/North"' 'tzdir = "old"' 'layout = "link"' > tzn.toml
u tzn plan
check tzn/first/plan "$?" 1
u tzn apply --yes --accept first-set
check tzn/first/apply "$?" 0
check tzn/first/link "$(readlink tzn)" "tzn.popr-update/generations/0001"
check tzn/first/files "$(cd tzn && ls popr_*)" "$(printf '%s\n' popr_2.som popr_2.tzn)"
whole tzn/first tzn tzn 0001
tznFirst=$(in_use tzn)
sed -i 's/^tzdir = "old"$/tzdir = "new"/' tzn.toml
u tzn plan
check tzn/update/plan "$?" 1
check tzn/update/review "$(grep -c 'Popr/Shift: on 27.03.2011: *3 (was 4)' out)" 1
u tzn apply --yes
check tzn/update/link "$(readlink tzn)" "tzn.popr-update/generations/0002"
whole tzn/update tzn tzn 0002
u tzn rollback --yes
check tzn/rollback/link "$(readlink tzn)" "tzn.popr-update/generations/0001"
check tzn/rollback/bytes "$(in_use tzn)" "$tznFirst"
u tzn history
check tzn/history "$(awk '{print $1, $NF}' out)" "0001 use
0002 before"

# --- A site with hand-kept tables, its set put in place by hand before. --
mkdir hand
cp "$source/examples/zones_tmz.txt" hand-zones.txt
cp "$source/examples/summer.txt" hand-summer.txt
(cd hand && "$build/popr/popr" 1 ../hand-zones ../hand-summer > /dev/null)
chmod 0640 hand/popr_1.tmz hand/popr_1.som
byHand=$(in_use hand)
printf '%s\n' 'folder = "hand"' 'serial = "1"' 'zones-table = "hand-zones.txt"' 'summer-table = "hand-summer.txt"' \
  'keep = 2' > hand.toml
u hand plan
check hand/same/plan "$?" 0
check hand/same/kept "$(cat err)" \
  "popr-update: the set in $tmp/hand (popr_1.som popr_1.tmz) is kept as generation 0001, in use"
check hand/same/said "$(cat out)" "nothing would change: the set in use (0001) is the same"
# A correction edited by hand: 3 becomes 4 from the zone's start.
sed -i '0,/^3\r$/s//4\r/' hand-zones.txt
u hand plan
check hand/edit/plan "$?" 1
u hand apply --yes
check hand/edit/apply "$?" 0
check hand/edit/mode "$(stat -c %a hand/popr_1.tmz hand/popr_1.som | paste -sd ' ')" "640 640"
whole hand/edit hand hand 0002
u hand rollback --yes
check hand/rollback/bytes "$(in_use hand)" "$byHand"
check hand/rollback/mode "$(stat -c %a hand/popr_1.tmz)" 640

# Nothing of a switch is left anywhere.
check leftovers "$(find . -name '*.popr-new' -o -name 'journal.toml' -o -name '*.new' | wc -l)" 0

kit_end
