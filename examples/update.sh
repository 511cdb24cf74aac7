#!/usr/bin/env bash
# The operator's routine, from a time zone database update to the record
# files TALVIK reads:
#
#   1. popr-tzdb writes the zones table of the site's zones and the summer
#      table of the one zone whose summer rules the site follows;
#   2. popr-check reads both tables as popr will: an error stops the routine;
#   3. popr compiles them in a staging folder beside TALVIK's folder;
#   4. popr-diff shows what the new files change against the files in use,
#      in words and on a page of charts (review.html);
#   5. once confirmed, the new files replace those in use, each in one
#      rename, and the files they replace are kept in previous/.
#
#   examples/update.sh [--yes]
#
# Without --yes the routine asks before step 5 when it runs on a terminal,
# and stops there otherwise. It needs popr and its companions on PATH, and
# jq. Exit status: 0 the files are in place, or nothing changes; 1 stopped
# (an error in a table, not confirmed); 2 trouble (a step that failed).
set -uo pipefail

# The site's settings: set them here, or in the environment.
TALVIK_DIR=${TALVIK_DIR:-/srv/talvik}  # the folder TALVIK reads its record files from
SERIAL=${SERIAL:-1}                    # the set's name: popr_$SERIAL.tmz and popr_$SERIAL.som
ZONES=${ZONES:-Europe/Kaliningrad Europe/Moscow Asia/Kolkata Asia/Kathmandu Atlantic/Reykjavik}
SUMMER_ZONE=${SUMMER_ZONE:-Europe/Berlin}  # whose summer time the site keeps: one table serves the set

yes=0
case ${1-} in
  --yes) yes=1 ;;
  "") ;;
  *) echo "usage: $0 [--yes]" >&2; exit 2 ;;
esac

say() { echo "update: $*" >&2; }
trouble() { say "$*; the files in $TALVIK_DIR are as they were"; exit 2; }

mkdir -p "$TALVIK_DIR" || trouble "cannot make $TALVIK_DIR"
# Beside TALVIK's folder, so that a rename moves a file from one to the
# other in one step (the same file system).
staging=$(mktemp -d "${TALVIK_DIR%/}.staging.XXXXXX") || trouble "cannot make a staging folder"
trap 'rm -rf "$staging"' EXIT
zones=$staging/zones.txt summer=$staging/summer.txt

# 1. The tables. ZONES is split into words on purpose.
# shellcheck disable=SC2086
popr-tzdb zones $ZONES > "$zones" || trouble "popr-tzdb could not write the zones table"
popr-tzdb summer "$SUMMER_ZONE" > "$summer" || trouble "popr-tzdb could not write the summer table"

# 2. The check: warnings are shown and the routine goes on; an error (popr
# would stop on the table) or a table that cannot be read stops it.
popr-check --json "$zones" --summer "$summer" > "$staging/findings.json"
status=$?
[ "$status" -le 1 ] || trouble "popr-check could not check the tables"
popr-check "$zones" --summer "$summer"
if jq -s -e 'any(.[]; .severity == "error")' "$staging/findings.json" > /dev/null; then
  say "popr would stop on these tables; nothing was compiled"
  exit 1
fi

# 3. popr writes its records into the current folder, and a run that fails
# leaves what it wrote so far: in the staging folder that harms nothing.
(cd "$staging" && popr "$SERIAL" zones.txt summer.txt) || trouble "popr failed"

# 4. What the new files change.
records=(popr_"$SERIAL".tmz popr_"$SERIAL".som)
if [ ! -e "$TALVIK_DIR/${records[0]}" ]; then
  say "no files in use in $TALVIK_DIR yet: the new set is the first"
else
  names=()
  [ -e "$TALVIK_DIR/zones.txt" ] && names=(--old-names "$TALVIK_DIR/zones.txt" --new-names "$zones")
  popr-diff "${names[@]}" --html "$staging/review.html" "$TALVIK_DIR" "$staging"
  case $? in
    0) say "the new files change nothing: the files in use stay"; exit 0 ;;
    1) say "the page of this change: $staging/review.html (kept as $TALVIK_DIR/review.html)" ;;
    *) trouble "popr-diff could not compare the files" ;;
  esac
  if [ "$yes" = 0 ]; then
    if [ ! -t 0 ]; then
      say "not put in place: run again with --yes to put them in place"
      exit 1
    fi
    read -r -p "Put the new files in place in $TALVIK_DIR? [y/N] " answer
    case $answer in
      y | Y | yes) ;;
      *) say "not put in place"; exit 1 ;;
    esac
  fi
fi

# 5. In place: the files in use are kept in previous/, then each new file
# replaces its old one in one rename; TALVIK never sees a half-written file.
mkdir -p "$TALVIK_DIR/previous" || trouble "cannot make $TALVIK_DIR/previous"
for file in zones.txt summer.txt "${records[@]}" review.html; do
  [ -e "$TALVIK_DIR/$file" ] && { cp -p "$TALVIK_DIR/$file" "$TALVIK_DIR/previous/" || trouble "cannot keep $file"; }
done
for file in zones.txt summer.txt review.html "${records[@]}"; do
  [ -e "$staging/$file" ] || continue
  if ! mv -f "$staging/$file" "$TALVIK_DIR/$file"; then
    say "cannot put $file in place; $TALVIK_DIR/previous holds the files it was to replace"
    exit 2
  fi
done
say "in place in $TALVIK_DIR: ${records[*]}"
