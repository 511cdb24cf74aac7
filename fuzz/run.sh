#!/usr/bin/env bash
# A fuzzing campaign: builds the harnesses (make fuzz) and runs all of them
# at once for MINUTES minutes of wall time, the JOBS worker processes (all
# cores by default) shared out among them, one at least for each. Each harness works on a copy of its seed
# corpus in build-fuzz/campaign/<harness>/corpus; what breaks a property
# lands in build-fuzz/campaign/<harness>/findings. Minimise a finding with
#   build-fuzz/fuzz/<harness>_fuzz -minimize_crash=1 -runs=10000 FINDING
# and put it into fuzz/corpus/<harness>/ as a regression case.
#
#   fuzz/run.sh MINUTES [JOBS [HARNESS...]]
#
# Named harnesses run alone, in the order given (the first get the workers
# that do not divide evenly); by default all of them run.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:?usage: fuzz/run.sh MINUTES [JOBS [HARNESS...]]}
jobs=${2:-$(nproc)}
shift $(( $# < 2 ? $# : 2 ))
make fuzz JOBS="$(( jobs < 4 ? jobs : 4 ))" >/dev/null

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for binary in build-fuzz/fuzz/*_fuzz; do harnesses+=("$(basename "$binary" _fuzz)"); done
fi
count=${#harnesses[@]}
seconds=$(( minutes * 60 ))

pids=()
for k in "${!harnesses[@]}"; do
  name=${harnesses[$k]}
  # The first harnesses get what does not divide evenly.
  workers=$(( jobs / count + (k < jobs % count ? 1 : 0) ))
  (( workers > 0 )) || workers=1
  work=build-fuzz/campaign/$name
  mkdir -p "$work/corpus" "$work/findings"
  cp -n fuzz/corpus/"$name"/* "$work/corpus/" 2>/dev/null || true
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096
           -artifact_prefix="$work/findings/" -print_final_stats=1)
  [ -f fuzz/"$name".dict ] && options+=(-dict=fuzz/"$name".dict)
  # libFuzzer's fork mode: the workers are child processes, and the
  # campaign goes on after a finding.
  options+=(-fork="$workers" -ignore_crashes=1)
  echo "$name: $workers worker(s), $minutes minute(s)"
  # The harnesses' temporary folders go in the campaign's own: a worker that
  # libFuzzer ends (a finding, a timeout, the end of a job) leaves its folder
  # behind, and this one is emptied at the end.
  mkdir -p "$work/tmp"
  TMPDIR=$PWD/$work/tmp build-fuzz/fuzz/"$name"_fuzz "${options[@]}" "$work/corpus" >"$work/log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for name in "${harnesses[@]}"; do rm -rf "build-fuzz/campaign/$name/tmp"; done

# Per harness: executions, coverage (edges and features), corpus, findings.
for name in "${harnesses[@]}"; do
  work=build-fuzz/campaign/$name
  last=$(grep -E '^#[0-9]+' "$work/log" | tail -1 || true)
  execs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$last")
  findings=$(find "$work/findings" -type f | wc -l)
  echo "$name: executions $execs; $(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<<"$last" || echo 'no coverage line'); findings $findings"
done
exit $status
