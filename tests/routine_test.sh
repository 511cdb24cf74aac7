#!/usr/bin/env bash
# The operator's routine of examples/update.sh, end to end, on two time zone
# databases of its own: tests/tzdb/popr-test.zi compiled with zic, and a copy
# edited as a database update edits (a change of offset a day later, another
# offset, a summer rule a year later):
#
#   routine_test.sh BUILD SOURCE ZIC
#
# The first run puts the first set in place; a run on the same database
# changes nothing; a run on the edited one reports exactly the edits and,
# without --yes off a terminal, leaves the files in use alone; with --yes it
# puts the new set in place and keeps the old one. A run whose popr fails, or
# whose zone is not known, leaves the files in use whole. The listing, one
# JSON line and the page of the change are kept in $POPR_SCREENSHOTS when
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

bin=$tmp/bin
mkdir "$bin"
for program in popr popr-check popr-dump popr-diff popr-tzdb; do ln -s "$build/$program/$program" "$bin/$program"; done
export TALVIK_DIR=$tmp/talvik SERIAL=7 ZONES="Popr/Shift Popr/Half Popr/North" SUMMER_ZONE=Popr/North

# update DB [ARG...]: the routine on database DB with PATH's programs, its
# standard input not a terminal; the status, and its output in update.out.
update() {
  local db=$1
  shift
  TZDIR=$tmp/$db PATH=$bin:$PATH bash "$source/examples/update.sh" "$@" < /dev/null > update.out 2>&1
}
# The files in use, with their bytes' sums.
in_use() { (cd "$TALVIK_DIR" && find . -type f | sort | xargs -r md5sum); }

update old
check first/status "$?" 0
check first/files "$(cd "$TALVIK_DIR" && ls)" "$(printf '%s\n' popr_7.som popr_7.tmz previous summer.txt zones.txt)"
check first/said "$(grep -c 'the new set is the first' update.out)" 1
first=$(in_use)

update old --yes
check same/status "$?" 0
check same/said "$(grep -c 'the new files change nothing' update.out)" 1
check same/files "$(in_use)" "$first"

update new
check review/status "$?" 1
check review/files "$(in_use)" "$first"
listing=$(sed -n '/(against /,/^update:/p' update.out | sed '$d')
expected="$tmp/talvik.staging.X/popr_7.tmz (against $TALVIK_DIR/popr_7.tmz):
  Popr/Shift: on 27.03.2011:   3 (was 4)
  Popr/Half:  from 01.01.1986: 5.6666665 (was 5.75)
$tmp/talvik.staging.X/popr_7.som (against $TALVIK_DIR/popr_7.som):
  1981: only in the old file"
check review/listing "$(sed -E 's/talvik\.staging\.[A-Za-z0-9]+/talvik.staging.X/g' <<< "$listing")" "$expected"
check review/not_in_place "$(grep -c 'run again with --yes' update.out)" 1

sums() { (cd "$1" && md5sum popr_7.tmz popr_7.som zones.txt summer.txt); }
before=$(sums "$TALVIK_DIR")
update new --yes
check install/status "$?" 0
check install/previous "$(sums "$TALVIK_DIR/previous")" "$before"
# The change, as the reviewer saw it, from the files kept and those in use.
PATH=$bin:$PATH popr-diff --json --old-names "$TALVIK_DIR/previous/zones.txt" --new-names "$TALVIK_DIR/zones.txt" \
  "$TALVIK_DIR/previous" "$TALVIK_DIR" > change.json
check install/change "$(jq -r '"\(.change) \(.zone // .year) \(.first_date) \(.last_date) \(.old) \(.new)"' change.json)" \
  "corrections Popr/Shift 27.03.2011 27.03.2011 4 3
corrections Popr/Half 01.01.1986 null 5.75 5.6666665
year-only-old 1981 null null null null"
check install/page "$(grep -c '<svg class="zone-chart"' "$TALVIK_DIR/review.html")" 2
installed=$(in_use)
if [[ -n ${POPR_SCREENSHOTS-} ]]; then
  cp "$TALVIK_DIR/review.html" "$POPR_SCREENSHOTS/routine-review.html"
  printf '%s\n' "$listing" > "$POPR_SCREENSHOTS/routine-listing.txt"
  head -1 change.json > "$POPR_SCREENSHOTS/routine-change.json"
fi

# A popr that fails half-way (it writes part of a record, then stops as
# popr stops on a bad value) leaves the files in use whole.
cat > "$bin/popr.failing" << 'EOF'
#!/bin/sh
printf 'half a record' > "popr_$1.tmz"
echo "Runtime error 106 at 0000:0F38."
exit 106
EOF
chmod +x "$bin/popr.failing"
mv "$bin/popr" "$bin/popr.real" && mv "$bin/popr.failing" "$bin/popr"
update old --yes
check failing_popr/status "$?" 2
check failing_popr/files "$(in_use)" "$installed"
check failing_popr/said "$(grep -c 'popr failed; the files in .* are as they were' update.out)" 1
mv "$bin/popr.real" "$bin/popr"

# A zone the database does not know stops the routine at the first step.
ZONES="Popr/Shift Popr/Nowhere" update new --yes
check unknown_zone/status "$?" 2
check unknown_zone/files "$(in_use)" "$installed"
check unknown_zone/said "$(grep -c 'Popr/Nowhere' update.out)" 1

# Nothing is left beside TALVIK's folder.
check staging_gone "$(find "$tmp" -maxdepth 1 -name 'talvik.staging.*' | wc -l)" 0

kit_end
