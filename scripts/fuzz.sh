#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each one for a while:
#   scripts/fuzz.sh [seconds-per-target]        (default 30)
# Every target starts from a copy of its seeds in tests/fuzz/corpus, made in the build directory
# ($FUZZ_BUILD_DIR, default build-fuzz), so the repository is never written to. The script fails
# when any target finds a crash, a leak, a time-out or a memory blow-up; the input that caused it
# is kept under <build>/fuzz-runs/<target>/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
build=${FUZZ_BUILD_DIR:-build-fuzz}
targets=(
    fuzz_text_between
    fuzz_decode_unicode_escapes
    fuzz_line_list
    fuzz_str_to_int
    fuzz_get_taobao
    fuzz_jpeg_picture
    fuzz_png_picture
    fuzz_bmp_picture
    fuzz_gif_picture
)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPRIXOLO_LOOKUP_ONLY=ON -DPRIXOLO_FUZZ=ON
cmake --build "$build" -j2 --target fuzz_targets

runs="$build/fuzz-runs"
rm -rf "$runs"
export QT_QPA_PLATFORM=offscreen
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
