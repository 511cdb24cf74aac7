#!/usr/bin/env bash
# The pages of popr-diff --html and popr-dump --html as a browser shows them:
#
#   pages_test.sh BUILD SOURCE CHROMIUM
#
# The example tables are compiled with the built popr, edited as an operator
# would (a change moved, a value changed, a zone added before the others, a
# summer switch moved by a minute, a LASTSUNDAY flag set) and compiled again;
# popr-diff and popr-dump draw the pages. Headless Chromium opens each page,
# takes a screenshot and gives back the rendered document; a copy of each
# page with a script that measures what was laid out tells, chart by chart,
# how many steps, shaded runs and labels were drawn and at what size, and
# which resources the page loaded, where today's correction is labelled and
# what it says, and whether the page says that nothing differs. What the
# charts must hold comes from popr-diff's and popr-dump's JSON, read with jq.
# The screenshots are kept in $POPR_SCREENSHOTS when that is set, to be
# looked at.
set -uo pipefail

build=$(realpath "$1") source=$(realpath "$2") chromium=$3
# shellcheck source=support/kit.sh
source "$(dirname "$0")/support/kit.sh"
kit_begin pages

popr=$build/popr/popr diff=$build/popr-diff/popr-diff dump=$build/popr-dump/popr-dump

# The set in use, and the set of the edited tables.
mkdir old new
cp "$source"/examples/zones_tmz.txt "$source"/examples/summer.txt old/
(cd old && "$popr" 1 zones_tmz summer > /dev/null) || { echo "popr failed on the examples"; exit 1; }
cp old/zones_tmz.txt old/summer.txt new/
# Kaliningrad's return to 2 hours a day later; Kolkata at 5.75; a zone
# before all others; 2009's summer switch at 02:01, 2008's winter switch
# without LASTSUNDAY.
sed -i -e 's/^26\.10\.2014\r$/27.10.2014\r/' \
  -e '/^#3 Kolkata\r$/{n;s/^5\.5\r$/5.75\r/}' \
  -e 's/^#1 Kaliningrad\r$/#0 Europe\/Lisbon\r\n0\r\n\r\n&/' new/zones_tmz.txt
sed -i -e 's/^29\.03\.2009 02:00 LASTSUNDAY\r$/29.03.2009 02:01 LASTSUNDAY\r/' \
  -e 's/^26\.10\.2008 03:00 LASTSUNDAY\r$/26.10.2008 03:00\r/' new/summer.txt
(cd new && "$popr" 2 zones_tmz summer > /dev/null) || { echo "popr failed on the edited tables"; exit 1; }

"$diff" --json --old-names old/zones_tmz.txt --new-names new/zones_tmz.txt old/popr_1.tmz new/popr_2.tmz > zones.json
check "zones/status" "$?" 1
"$diff" --html zones.html --old-names old/zones_tmz.txt --new-names new/zones_tmz.txt \
  old/popr_1.tmz new/popr_2.tmz > /dev/null
"$diff" --json --html summer.html old/popr_1.som new/popr_2.som > summer.json
check "summer/status" "$?" 1
"$dump" --json --names new/zones_tmz.txt --html dump.html new/popr_2.tmz new/popr_2.som > dump.json
check "dump/status" "$?" 0
"$dump" --json old/popr_1.tmz > old.json
# The set in use against itself, every zone drawn, named by a table that
# names its first zone only: the others are known by their records.
sed '/^#2 /,$d' old/zones_tmz.txt > first.txt
"$diff" --html same.html --all --old-names first.txt --new-names first.txt old/popr_1.tmz old/popr_1.tmz > /dev/null
check "same/status" "$?" 0

# The measuring script, added to a copy of a page: one line per chart and
# one for the page, in a <pre id="measured"> that the rendered document
# then holds.
measure='<script>
const out = [];
const shown = (e) => { const b = e.getBoundingClientRect(); return b.width > 0 && b.height > 0; };
// Whether the label and the mark of today lie in the frame of the plot.
const today = (svg) => {
  const frame = svg.querySelector("rect.frame"), parts = svg.querySelectorAll("text.today, circle.today-mark");
  if (!frame || parts.length == 0) return "none";
  const f = frame.getBoundingClientRect();
  return [...parts].every((e) => { const b = e.getBoundingClientRect();
    return shown(e) && b.left >= f.left && b.right <= f.right && b.top >= f.top && b.bottom <= f.bottom; })
    ? "yes" : "no";
};
const lines = (svg, side) => [...svg.querySelectorAll("line.step." + side)]
  .map((l) => ["x1", "y1", "x2", "y2"].map((a) => l.getAttribute(a)).join(",")).join(" ");
for (const svg of document.querySelectorAll("svg")) {
  const texts = [...svg.querySelectorAll("text")];
  const b = svg.getBoundingClientRect();
  out.push([svg.getAttribute("class"), (svg.dataset.zone || "-").replace(/ /g, "_"),
    "new=" + svg.querySelectorAll("line.step.new").length,
    "old=" + svg.querySelectorAll("line.step.old").length,
    "runs=" + [...svg.querySelectorAll("rect.run")].filter(shown).length,
    "periods=" + [...svg.querySelectorAll("rect.period.new")].filter(shown).length,
    "changed=" + svg.querySelectorAll("rect.changed").length,
    "years=" + texts.filter((t) => /^[0-9]{4}$/.test(t.textContent)).length,
    "unlaid=" + texts.filter((t) => t.getComputedTextLength() <= 0).length,
    "title=" + (svg.querySelector("title") ? svg.querySelector("title").textContent.replace(/ /g, "_") : ""),
    "size=" + (b.width >= 300 && b.height >= 100 ? "ok" : b.width + "x" + b.height),
    "marks=" + [...svg.querySelectorAll("path.run-mark")].filter(shown).length,
    "today=" + [...svg.querySelectorAll("text.today")].map((t) => t.textContent.replace(/ /g, "_")).join(","),
    "inside=" + today(svg),
    "same=" + (lines(svg, "old") === lines(svg, "new") ? "yes" : "no")].join(" "));
}
out.push("nothing " + [...document.querySelectorAll("p")]
  .filter((p) => shown(p) && p.textContent.startsWith("Nothing differs")).length);
out.push("page resources=" + performance.getEntriesByType("resource").length +
  " outside=" + document.querySelectorAll("[src],[href]").length);
const pre = document.createElement("pre");
pre.id = "measured";
pre.textContent = out.join("\n");
document.body.appendChild(pre);
</script>'

browser=("$chromium" --headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --disable-default-apps --user-data-dir="$tmp/profile")
[[ $(id -u) == 0 ]] && browser+=(--no-sandbox)

# measured PAGE: the measuring lines of PAGE as the browser laid it out;
# PAGE.png its screenshot.
measured() {
  local page=$1
  printf '%s\n' "$measure" > measure.html
  awk '/<\/body>/ { while ((getline line < "measure.html") > 0) print line } { print }' "$page" > "measured-$page"
  timeout 120 "${browser[@]}" --window-size=1000,3000 --screenshot="$tmp/$page.png" "file://$tmp/$page" \
    > /dev/null 2>&1 || fail "$page/screenshot" "chromium did not take it"
  timeout 120 "${browser[@]}" --dump-dom "file://$tmp/measured-$page" 2> /dev/null |
    sed -n '/<pre id="measured">/,/<\/pre>/p' | sed 's/<[^>]*>//g; /^$/d'
}

# A screenshot is a PNG of the window's size that is not one colour: it is
# far larger than a blank page's.
screenshot() {
  local png=$1.png
  check "$1/png" "$(head -c 8 "$png" 2> /dev/null | od -An -tx1 | tr -d ' \n')" 89504e470d0a1a0a
  check "$1/width" "$(od -An -tu1 -j16 -N8 "$png" 2> /dev/null | awk '{print $3 * 256 + $4, $7 * 256 + $8}')" "1000 3000"
  (( $(stat -c %s "$png" 2> /dev/null || echo 0) > 30000 )) || fail "$1/drawn" "the screenshot is nearly blank"
  [[ -n ${POPR_SCREENSHOTS-} ]] && cp "$png" "$POPR_SCREENSHOTS/"
}

# The zones page: one chart per zone that differs, in the order of the
# listing, its shaded runs those of the JSON, its steps the new file's
# entries that fall inside the chart (neither the latest date, which holds
# for its one day at the end, nor a bad date).
lines=$(measured zones.html)
screenshot zones.html
expected=$(jq -r 'select(.change == "corrections" or .change == "zone-only-new") | .zone' zones.json | uniq |
  while read -r zone; do
    runs=$(jq -r --arg z "$zone" 'select(.zone == $z and .change == "corrections")' zones.json | jq -s length)
    record=$(jq -r --arg z "$zone" 'select(.zone == $z) | .new_record // empty' zones.json | head -1)
    steps=$(jq --argjson r "$record" 'select(.file | endswith(".tmz")) | select(.record == $r and .used
      and .day != 782028 and .day != -1)' dump.json | jq -s length)
    echo "$zone new=$steps runs=$runs"
  done)
got=$(grep '^zone-chart' <<< "$lines" | awk '{print $2, $3, $5}')
check "zones/charts" "$got" "$expected"
check "zones/chart_count" "$(grep -c '^zone-chart' <<< "$lines")" 3
# Old steps are drawn beside the new ones where the zone is on both sides.
check "zones/old_steps" "$(grep '^zone-chart Kolkata ' <<< "$lines" | awk '{print $4}')" old=1
for zone in Kaliningrad Kolkata Europe/Lisbon; do
  line=$(grep "^zone-chart $zone " <<< "$lines")
  check "zones/$zone/labels" "$(awk '{print $9}' <<< "$line")" unlaid=0
  check "zones/$zone/size" "$(awk '{print $11}' <<< "$line")" size=ok
  [[ $(awk '{print $8}' <<< "$line") =~ ^years=([2-9]|[1-9][0-9])$ ]] || fail "zones/$zone/years" "$line"
  title=$(awk '{print $10}' <<< "$line")
  [[ $title == "title=${zone}:_corrections_over_the_years,_old_and_new" ||
     ($zone == Europe/Lisbon && $title == "title=${zone}_(only_in_the_new_file):_corrections_over_the_years") ]] ||
    fail "zones/$zone/title" "$line"
done
# A run of one day is marked above the plot, a run of years is not.
check "zones/marks" "$(grep -E '^zone-chart (Kaliningrad|Kolkata) ' <<< "$lines" | awk '{print $12}' | paste -sd ' ')" \
  "marks=1 marks=0"
check "zones/outside" "$(grep '^page ' <<< "$lines")" "page resources=0 outside=0"

# Today's correction is labelled inside each chart: the new file's, and
# the old one beside it where it differs.
today=$(( $(date -u -d "$(date +%F)" +%s) / 86400 + 40587 ))
# in_force JSON RECORD: the correction of a zone record of popr-dump's JSON
# today, the value of its latest entry not after today.
in_force() {
  jq -r --argjson r "$2" --argjson t "$today" 'select(.record == $r and .used and .day <= $t) | .value' "$1" | tail -1
}
for zone in Kaliningrad Kolkata Europe/Lisbon; do
  line=$(grep "^zone-chart $zone " <<< "$lines")
  new_record=$(jq -r --arg z "$zone" 'select(.zone == $z) | .new_record' zones.json | head -1)
  old_record=$(jq -r --arg z "$zone" 'select(.zone == $z) | .old_record // empty' zones.json | head -1)
  is=$(in_force dump.json "$new_record")
  label="today=today_$is"
  if [[ -n $old_record ]]; then
    was=$(in_force old.json "$old_record")
    [[ $was != "$is" ]] && label+="_(was_${was})"
  fi
  check "zones/$zone/today" "$(awk '{print $13}' <<< "$line")" "$label"
  check "zones/$zone/today_inside" "$(awk '{print $14}' <<< "$line")" inside=yes
done
check "zones/nothing" "$(grep '^nothing ' <<< "$lines")" "nothing 0"

# The set against itself: a chart for each of its zones, old and new lines
# the same, nothing shaded, and the words that nothing differs.
lines=$(measured same.html)
screenshot same.html
records=$(jq -s '[.[] | .record] | unique | length' old.json)
check "same/charts" "$(grep -c '^zone-chart' <<< "$lines")" "$records"
check "same/zones" "$(grep '^zone-chart' <<< "$lines" | awk '{print $2}' | paste -sd ' ')" \
  "Kaliningrad $(seq -f 'record_%g' 2 "$records" | paste -sd ' ')"
check "same/drawn" "$(grep '^zone-chart' <<< "$lines" | awk '{print $5, $15}' | sort -u)" "runs=0 same=yes"
check "same/nothing" "$(grep '^nothing ' <<< "$lines")" "nothing 1"

# The summer page: one chart, a bar per new year, the years that differ
# marked as the JSON has them.
lines=$(measured summer.html)
screenshot summer.html
line=$(grep '^summer-chart' <<< "$lines")
check "summer/charts" "$(grep -c '^summer-chart' <<< "$lines")" 1
check "summer/periods" "$(awk '{print $6}' <<< "$line")" "periods=$(jq -s '[.[] | select(.kind == "year")] |
  length' dump.json)"
check "summer/changed" "$(awk '{print $7}' <<< "$line")" "changed=$(jq -r '.year' summer.json | sort -u | wc -l)"
check "summer/years" "$(awk '{print $8}' <<< "$line")" years=4
check "summer/labels" "$(awk '{print $9}' <<< "$line")" unlaid=0
check "summer/outside" "$(grep '^page ' <<< "$lines")" "page resources=0 outside=0"

# popr-dump's page: every zone of the file, and its summer records.
lines=$(measured dump.html)
screenshot dump.html
check "dump/charts" "$(grep -c '^zone-chart' <<< "$lines") $(grep -c '^summer-chart' <<< "$lines")" \
  "$(jq -s '[.[] | select(.file | endswith(".tmz")) | .record] | unique | length' dump.json) 1"
check "dump/no_old_side" "$(grep '^zone-chart' <<< "$lines" | awk '{print $4}' | sort -u)" old=0
expected=$(for record in $(jq -r 'select(.file | endswith(".tmz")) | .record' dump.json | uniq); do
  echo "today=today_$(in_force dump.json "$record") inside=yes"
done)
check "dump/today" "$(grep '^zone-chart' <<< "$lines" | awk '{print $13, $14}')" "$expected"
check "dump/outside" "$(grep '^page ' <<< "$lines")" "page resources=0 outside=0"

# Nothing in any page points outside it.
for page in zones.html same.html summer.html dump.html; do
  if grep -Eiq 'src=|href=|url\(|<script|<link|@import|https?:' "$page"; then
    fail "$page/self_contained" "$(grep -Eio '.{20}(src=|href=|url\(|<script|<link|@import|https?:).{20}' "$page" | head -1)"
  else
    passed=$((passed + 1))
  fi
done

kit_end
