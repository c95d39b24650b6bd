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

seconds=${1:-30}
build=build-fuzz

cmake --preset fuzz
cmake --build --preset fuzz
mapfile -t targets <"$build/fuzz-targets.txt"

runs="$build/fuzz-runs"
rm -rf "$runs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
for target in "${targets[@]}"; do
    corpus="$runs/$target/corpus"
    findings="$runs/$target/findings"
    log="$runs/$target/log"
    mkdir -p "$corpus" "$findings"
    cp -R "tests/fuzz/corpus/$target/." "$corpus/"

    status=ok
    if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
        status=FAILED
        failed+=("$target")
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf '%-30s %-7s %12s executions\n' "$target" "$status" "${executions:-?}"
    if [[ $status == FAILED ]]; then tail -n 60 "$log"; fi
done

if ((${#failed[@]} > 0)); then
    echo "Fuzzing found problems in: ${failed[*]} (inputs under $runs/<target>/findings/)" >&2
    exit 1
fi
