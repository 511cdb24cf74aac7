#!/usr/bin/env bash
# Each machine-read output taken by the client that reads it:
#
#   clients_test.sh BUILD SOURCE
#
# - the JSON Lines of popr-dump, popr-check and popr-diff, by jq: every line
#   one object, and the queries of the man pages and the README giving what
#   the records and tables hold;
# - popr-check's findings, by Vim's quickfix list with its gcc error format,
#   as an editor's error list takes them: one entry per finding, at its file
#   and line, of its type, a line feed inside a quoted text included;
# - the way a script stops on popr-check's errors only.
set -uo pipefail

build=$(realpath "$1") source=$(realpath "$2")
# shellcheck source=support/kit.sh
source "$(dirname "$0")/support/kit.sh"
kit_begin clients

popr=$build/popr/popr check=$build/popr-check/popr-check
dump=$build/popr-dump/popr-dump diff=$build/popr-diff/popr-diff

# objects NAME FILE: every line of FILE is one JSON object.
objects() {
  check "$1/objects" "$(jq -c 'type' "$2" | sort | uniq -c | awk '{print $1, $2}')" "$(wc -l < "$2") \"object\""
}

cp "$source"/examples/*.txt .
"$popr" 1 zones_tmz summer > /dev/null && "$popr" 2 zones_tzn > /dev/null || { echo "popr failed"; exit 1; }

# popr-dump: the query of its man page, the summer switch dates.
"$dump" --json popr_1.som popr_2.tzn > dump.json
objects dump dump.json
check dump/summer_dates "$(jq -r 'select(.kind == "year") | .summer.date' dump.json | paste -sd ' ')" \
  "25.03.2007 30.03.2008 29.03.2009 28.03.2010"
# Kaliningrad's values in zones_tzn.txt.
check dump/tzn_values "$(jq -r 'select(.file == "popr_2.tzn" and .record == 1 and .used) | .value' dump.json |
  paste -sd ' ')" "2 3 2"

# popr-check: a table with a line feed inside a date line, a second value
# and a value popr stops on.
printf 'TMZ\r\n#1 K\r\n2\r\n3\n.04.1981\r\n3\r\n01.10.1981\r\n2 3\r\n#2 M\r\n4x\r\n' > flawed.txt
printf 'TMZ\r\n#1 K\r\n2\r\n01.04.1981 \r\n3\r\n' > warned.txt
"$check" --json flawed warned > check.json
check check/status "$?" 1
objects check check.json
check check/findings "$(jq -r '"\(.file):\(.line):\(.column) \(.severity) \(.kind)"' check.json | paste -sd ' ')" \
  "flawed.txt:4:2 warning line-ends flawed.txt:4:null warning bad-date flawed.txt:8:1 warning second-value flawed.txt:10:1 error bad-value warned.txt:4:null warning bad-date"
check check/values "$(jq -r 'select(.kind == "bad-value") | "\(.values.token) \(.values.error)"' check.json)" "4x 106"
check check/quoted_line_feed "$(jq -r 'select(.kind == "bad-date" and .file == "flawed.txt") | .values.text' check.json)" \
  $'3\n.04.1981'

# The README's way for a script to stop on errors only, and on a table that
# cannot be read: popr-check's status above 1, or an error among the
# findings (jq -e succeeds when any() is true; no finding at all is false).
stops_on_errors() {
  popr-check --json "$@" > findings.json
  status=$?
  [ "$status" -le 1 ] || return "$status"
  if jq -s -e 'any(.[]; .severity == "error")' findings.json > /dev/null; then return 1; fi
  return 0
}
PATH=$build/popr-check:$PATH
printf 'TMZ\r\n#1 K\r\n2\r\n' > clean.txt
for table in flawed:1 warned:0 missing:2 clean:0; do
  stops_on_errors "${table%:*}" 2> /dev/null
  check "check/errors_only/${table%:*}" "$?" "${table#*:}"
done

# Vim's quickfix list of the findings on standard error.
"$check" flawed warned 2> findings.txt
vim -Nu NONE -i NONE -es -c 'compiler gcc' -c 'cgetfile findings.txt' \
  -c 'call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . ":" . e.lnum . ":" . e.type . ":" . e.valid}), "qf.txt")' \
  -c 'qa!' < /dev/null
check check/quickfix "$(paste -sd ' ' qf.txt)" \
  "flawed.txt:4:w:1 flawed.txt:4:w:1 flawed.txt:8:w:1 flawed.txt:10:e:1 warned.txt:4:w:1"
check check/quickfix_one_entry_each "$(wc -l < qf.txt)" "$(wc -l < findings.txt)"

# popr-diff: the query of its man page, the zones whose corrections change.
sed -e 's/^26\.10\.2014\r$/27.10.2014\r/' zones_tmz.txt > edited.txt
"$popr" 3 edited > /dev/null
"$diff" --json --old-names zones_tmz --new-names edited popr_1.tmz popr_3.tmz > diff.json
check diff/status "$?" 1
objects diff diff.json
check diff/corrections "$(jq -r 'select(.change == "corrections") |
  "\(.zone) \(.first_day) \(.first_date) \(.last_date) \(.old) \(.new)"' diff.json)" \
  "Kaliningrad 56956 26.10.2014 26.10.2014 2 3"

kit_end
