#!/usr/bin/env bash
# Runs every fuzz target for SECONDS, JOBS at a time, each on a copy of its seed corpus (the corpora in git
# are never written), and prints one line per target: executions, rate, coverage and findings. Findings
# (crash-, leak-, timeout-, oom- inputs) are kept under BUILD/fuzz-run/TARGET/. Exit status 1 when a target
# found something or did not run.
# Usage: fuzz/run.sh BUILD SECONDS JOBS
set -uo pipefail
build=${1:?build folder}
seconds=${2:?seconds per target}
jobs=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
run="$build/fuzz-run"
targets=$(cd "$build/fuzz" && ls fuzz_* | sed 's/^fuzz_//' | sort)
rm -rf "$run"
mkdir -p "$run"

one() {
    local t=$1 work="$run/$1"
    mkdir -p "$work/corpus"
    if [ -d "$here/corpus/$t" ]; then cp -r "$here/corpus/$t/." "$work/corpus/"; fi
    local dict=()
    if [ -f "$here/dict/$t.dict" ]; then dict=(-dict="$here/dict/$t.dict"); fi
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix="$work/" "${dict[@]}" "$work/corpus" >"$work/log" 2>&1
    echo $? >"$work/status"
}
export -f one
export run here build seconds
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'one {}'

failed=0
for t in $targets; do
    work="$run/$t"
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
    execs=${execs:-0}
    cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$work/log" | tail -1 | cut -d' ' -f2)
    corpus=$(ls "$work/corpus" | wc -l)
    findings=$(ls "$work" | grep -cE '^(crash|leak|timeout|oom)-')
    status=$(cat "$work/status" 2>/dev/null || echo "?")
    printf '%-22s %10s executions %8s/s  cov %6s  ft %6s  corpus %5s  findings %s%s\n' "$t" "$execs" \
        "$((execs / (seconds > 0 ? seconds : 1)))" "${cov:-?}" "${ft:-?}" "$corpus" "$findings" \
        "$([ "$status" = 0 ] || echo "  (exit $status, see $work/log)")"
    if [ "$findings" != 0 ] || [ "$status" != 0 ]; then failed=1; fi
done
exit $failed
