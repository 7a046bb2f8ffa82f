#!/usr/bin/env bash
# Long coverage-guided runs of the libFuzzer targets, one after the other, each
# from a scratch copy of its committed seed corpus and with its dictionary.
# Needs a build configured with HUSHLET_BUILD_FUZZERS=ON (see the README).
#
#   tools/fuzz-deep.sh [TARGET...]        all targets when none is named
#
# Environment: BUILD (default build-fuzz), RUNS (executions per target, default
# 10000000), SECONDS_EACH (a time limit per target, default none), MAX_LEN
# (default 4096), TIMEOUT (seconds an input may take, default 10), OUT (default
# $BUILD/fuzz-runs). Every target's log, grown
# corpus and any crash-*, leak-* or timeout-* input stay in $OUT/<target>; a
# summary line per target is printed at the end and kept in $OUT/summary.txt.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-fuzz}
runs=${RUNS:-10000000}
seconds=${SECONDS_EACH:-0}
max_len=${MAX_LEN:-4096}
timeout=${TIMEOUT:-10}
out=${OUT:-$build/fuzz-runs}

# The preset and settings targets write a file on every execution, and the
# framework syncs each one to disk: on a memory-backed folder that costs nothing,
# and the run goes about four times as fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

# Target name, then its corpus and dictionary name.
declare -A corpus_of=([State]=state [Manifest]=manifest [PresetFile]=preset
                      [RenderSettings]=render-settings [Lv2State]=lv2-state
                      [FileList]=file-list)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(Lv2State State PresetFile RenderSettings Manifest FileList)

root=$(pwd)
mkdir -p "$out"
: > "$out/summary.txt"

for target in "${targets[@]}"; do
    name=${corpus_of[$target]:-}
    binary="$build/tests/Hushlet${target}Fuzzer"

    if [ -z "$name" ] || [ ! -x "$binary" ]; then
        echo "fuzz-deep: no fuzzer $binary for target $target" >&2
        exit 2
    fi

    dir="$out/$target"
    rm -rf "$dir"
    mkdir -p "$dir/corpus"
    cp "tests/fuzz/corpus/$name"/* "$dir/corpus/"
    before=$(ls "$dir/corpus" | wc -l)

    binary=$(realpath "$binary")
    (cd "$dir" && "$binary" -runs="$runs" -max_total_time="$seconds" -max_len="$max_len" \
        -timeout="$timeout" -print_final_stats=1 -dict="$root/tests/fuzz/$name.dict" corpus) > "$dir/log.txt" 2>&1
    status=$?

    after=$(ls "$dir/corpus" | wc -l)
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log.txt")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log.txt")
    coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$dir/log.txt" | tail -n 1)
    findings=$(cd "$dir" && ls crash-* leak-* timeout-* oom-* slow-unit-* 2>/dev/null | tr '\n' ' ')
    line="$target: exit $status, ${executions:-?} executions, ${speed:-?} exec/s, ${coverage:-no coverage line}, corpus $before -> $after, findings: ${findings:-none}"
    echo "$line" | tee -a "$out/summary.txt"
done
