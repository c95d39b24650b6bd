#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each one for a while:
#   scripts/fuzz.sh [seconds-per-target]        (default 30)
# Every target starts from a copy of its seeds in tests/fuzz/corpus, made in the build directory
# of the preset fuzz (build-fuzz), so the repository is never written to. The targets are the
# ones tests/fuzz/CMakeLists.txt declares. The script fails when any target finds a crash, a leak,
# a time-out or a memory blow-up; the input that caused it is kept under
# build-fuzz/fuzz-runs/<target>/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-jobs.sh

seconds=${1:-30}
build=build-fuzz

cmake --preset fuzz
cmake --build --preset fuzz
mapfile -t targets <"$build/fuzz-targets.txt"

runs="$build/fuzz-runs"
rm -rf "$runs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# Runs one target and leaves its summary line in $runs/<target>/summary and "ok" or "FAILED" in
# $runs/<target>/status.
fuzz_one() { # TARGET
    local target=$1 corpus="$runs/$1/corpus" findings="$runs/$1/findings" log="$runs/$1/log"
    local status=ok executions
    mkdir -p "$corpus" "$findings"
    cp -R "tests/fuzz/corpus/$target/." "$corpus/"
    if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
        status=FAILED
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf '%-30s %-7s %12s executions\n' "$target" "$status" "${executions:-?}" \
        >"$runs/$target/summary"
    echo "$status" >"$runs/$target/status"
}

# A fuzzer keeps one core busy: as many run at once as the machine has cores, each for its full
# time.
parallel=$(nproc)
running=0
for target in "${targets[@]}"; do
    if ((running >= parallel)); then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
done
wait || true

# The summaries in the declared order, with the end of the log of each target that failed.
failed=()
for target in "${targets[@]}"; do
    if [[ "$(cat "$runs/$target/status" 2>/dev/null)" == ok ]]; then
        cat "$runs/$target/summary"
    else
        failed+=("$target")
        cat "$runs/$target/summary" 2>/dev/null || printf '%-30s %-7s\n' "$target" FAILED
        tail -n 60 "$runs/$target/log" 2>/dev/null || true
    fi
done

if ((${#failed[@]} > 0)); then
    echo "Fuzzing found problems in: ${failed[*]} (inputs under $runs/<target>/findings/)" >&2
    exit 1
fi
