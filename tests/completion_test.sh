#!/usr/bin/env bash
# The bash completion, as bash calls it: completion_test.sh COMPLETION PROGRAMS
# sources the completion file COMPLETION, checks that each program named in the
# file PROGRAMS (one a line) has a completion function, then, for each named
# case, sets COMP_WORDS and COMP_CWORD for a command line typed up to the
# cursor, calls the program's function and compares COMPREPLY, sorted, with
# the expected words. Runs in a temporary directory of fixture files; a stand-in
# popr-tzdb on PATH lists the zones.
set -uo pipefail

completion=$(realpath "$1") programs=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/work" "$tmp/work/tables"
cat > "$tmp/bin/popr-tzdb" <<'EOF'
#!/bin/sh
[ "$1" = list ] && printf '%s\n' Asia/Kolkata Europe/Dublin Europe/Moscow UTC
EOF
cat > "$tmp/bin/popr-check" <<'EOF'
#!/bin/sh
[ "$1" = --help ] && printf '%s\n' "Usage: popr-check [OPTION]... FILE..." "  --ignore NAME  not these" "" \
  "Kinds of finding:" "  bad-date      a date" "  bad-year      a year" "  range         a value"
EOF
chmod +x "$tmp/bin/popr-tzdb" "$tmp/bin/popr-check"
PATH=$tmp/bin:$PATH
cd "$tmp/work" || exit 1
touch zones.txt SUMMER.TXT notes.md README review.html popr_1.tmz popr_2.TZN popr_1.som tables/old.tmz tables/old.txt \
  site.toml

# shellcheck source=/dev/null
source "$completion" || exit 1

passed=0 failed=0
fail() { echo "FAIL $1: $2"; failed=$((failed + 1)); }

while read -r program; do
  [[ -n $program ]] || continue
  if complete -p "$program" 2>/dev/null | grep -q -- ' -F '; then
    passed=$((passed + 1))
  else
    fail "registered/$program" "no completion function for $program"
  fi
done < "$programs"

# complete_line LINE: what the completion offers for LINE with the cursor at
# its end, sorted, one blank between words. A trailing blank starts a new word.
complete_line() {
  local line=$1 function
  read -ra COMP_WORDS <<< "$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  function=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
  COMPREPLY=()
  [[ -n $function ]] || { echo "(no completion function)"; return; }
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd ' '
}

# name | command line up to the cursor | expected words
cases='
popr/serial_gets_nothing          |popr |
popr/zones_table                  |popr 1 |SUMMER.TXT tables zones.txt
popr/summer_table_any_case        |popr 1 zones.txt S|SUMMER.TXT
popr/in_a_folder                  |popr 1 tables/|tables/old.txt
popr/nothing_after_the_third      |popr 1 zones.txt SUMMER.TXT |
dump/options                      |popr-dump --|--help --html --json --kind --names --source --version
dump/used_option_not_again        |popr-dump --json --|--help --html --kind --names --source --version
dump/page                         |popr-dump --html |review.html tables
dump/record_files_any_case        |popr-dump |popr_1.som popr_1.tmz popr_2.TZN tables
dump/record_files_by_prefix       |popr-dump popr_1|popr_1.som popr_1.tmz
dump/in_a_folder                  |popr-dump tables/|tables/old.tmz
dump/after_a_file                 |popr-dump popr_1.tmz p|popr_1.som popr_1.tmz popr_2.TZN
dump/kinds                        |popr-dump --kind |som tmz tzn
dump/kind_by_prefix               |popr-dump --kind t|tmz tzn
dump/any_file_with_a_kind         |popr-dump --kind tmz |README SUMMER.TXT notes.md popr_1.som popr_1.tmz popr_2.TZN review.html site.toml tables zones.txt
dump/names_table                  |popr-dump --names |SUMMER.TXT tables zones.txt
dump/files_after_double_dash      |popr-dump -- -|
check/options                     |popr-check -|--help --ignore --json --summer --version --werror --zones -q
check/tables                      |popr-check |SUMMER.TXT tables zones.txt
check/summer_table                |popr-check --summer |SUMMER.TXT tables zones.txt
check/finding_kinds               |popr-check --ignore |bad-date bad-year range
check/finding_kind_by_prefix      |popr-check --ignore bad-|bad-date bad-year
check/after_an_option             |popr-check --werror z|zones.txt
tzdb/commands                     |popr-tzdb |list summer zones
tzdb/command_by_prefix            |popr-tzdb s|summer
tzdb/options                      |popr-tzdb -|--help --version
tzdb/zones_options                |popr-tzdb zones -|--since --tzn
tzdb/zones_options_not_again      |popr-tzdb zones --tzn -|--since
tzdb/zone_names                   |popr-tzdb zones Europe/|Europe/Dublin Europe/Moscow
tzdb/more_zones                   |popr-tzdb zones Europe/Moscow A|Asia/Kolkata
tzdb/year_gets_nothing            |popr-tzdb zones --since |
tzdb/zone_after_a_year            |popr-tzdb zones --since 1970 E|Europe/Dublin Europe/Moscow
tzdb/summer_options               |popr-tzdb summer --|--from --saving --to
tzdb/summer_zone                  |popr-tzdb summer --from 1990 U|UTC
tzdb/summer_one_zone_only         |popr-tzdb summer Europe/Moscow |
tzdb/saving_gets_nothing          |popr-tzdb summer --saving |
tzdb/list_takes_nothing           |popr-tzdb list |
diff/options                      |popr-diff --|--all --help --html --json --kind --new-names --old-names --version
diff/used_option_not_again        |popr-diff --json --|--all --help --html --kind --new-names --old-names --version
diff/record_files_and_folders     |popr-diff |popr_1.som popr_1.tmz popr_2.TZN tables
diff/second_file                  |popr-diff popr_1.tmz p|popr_1.som popr_1.tmz popr_2.TZN
diff/names_tables                 |popr-diff --old-names |SUMMER.TXT tables zones.txt
diff/new_names_table              |popr-diff --new-names z|zones.txt
diff/kinds                        |popr-diff --kind |som tmz tzn
diff/page                         |popr-diff --html |review.html tables
update/commands                   |popr-update |apply history plan rollback status
update/command_by_prefix          |popr-update r|rollback
update/options                    |popr-update --|--accept --help --json --site --unattended --version --wait --yes
update/used_option_not_again      |popr-update --yes --|--accept --help --json --site --unattended --version --wait
update/site_file                  |popr-update --site |site.toml tables
update/command_after_options      |popr-update --site site.toml --wait 5 p|plan
update/nothing_after_the_command  |popr-update status |
update/seconds_get_nothing        |popr-update --wait |
update/items                      |popr-update --accept r|removed renumbered
update/more_items                 |popr-update --accept first-set,s|first-set,summer-emptied
'
while IFS='|' read -r name line expected; do
  name=${name// /}
  [[ -n $name ]] || continue
  got=$(complete_line "$line")
  if [[ $got == "$expected" ]]; then
    passed=$((passed + 1))
  else
    fail "$name" "'$line' offers '$got', expected '$expected'"
  fi
done <<< "$cases"

echo "$passed passed, $failed failed"
[[ $failed == 0 ]]
