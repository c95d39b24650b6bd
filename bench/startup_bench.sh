#!/usr/bin/env bash
# Start-up to the main window on screen with the sponsor switch unreadable (its host refuses
# connections), against a bare Qt program that shows one window, each run as a whole process.
# Reports the median wall time and the median peak resident memory of RUNS runs of each, and the
# ratios. Exits non-zero when a ratio is above 1.3.
#
#   bench/startup_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a configured build (Release for figures worth quoting) with the targets
# prixolo_startup_bench_child and prixolo_bare_window built.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-40}
ours="$build/bench/prixolo_startup_bench_child"
bare="$build/bench/prixolo_bare_window"
for program in "$ours" "$bare"; do
    [[ -x $program ]] || { echo "missing $program: build prixolo_startup_bench_child and prixolo_bare_window" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (package time)" >&2; exit 2; }

export QT_QPA_PLATFORM=offscreen
# Port 9 on this machine: nothing listens there, so the switch read is refused at once.
sponsor_host=127.0.0.1:9

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: appends "milliseconds kilobytes" to the file $1.
measure() {
    local out=$1
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )) $(cat "$work/rss")" >>"$out"
}

median() {  # column $2 of file $1
    sort -n -k"$2" "$1" | awk -v k="$2" '{ v[NR] = $k } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Warm the file cache, then alternate the two so that drift on the machine hits both alike.
measure /dev/null "$ours" "$sponsor_host"
measure /dev/null "$bare"
: >"$work/ours"
: >"$work/bare"
for ((run = 0; run < runs; ++run)); do
    measure "$work/ours" "$ours" "$sponsor_host"
    measure "$work/bare" "$bare"
done

ours_us=$(median "$work/ours" 1)
bare_us=$(median "$work/bare" 1)
ours_kb=$(median "$work/ours" 2)
bare_kb=$(median "$work/bare" 2)
awk -v runs="$runs" -v ot="$ours_us" -v bt="$bare_us" -v om="$ours_kb" -v bm="$bare_kb" 'BEGIN {
    printf "runs each:          %d\n", runs
    printf "wall time (median): prixolo %.1f ms, bare window %.1f ms, ratio %.2f\n", ot / 1000, bt / 1000, ot / bt
    printf "peak RSS (median):  prixolo %d KiB, bare window %d KiB, ratio %.2f\n", om, bm, om / bm
    exit (ot / bt > 1.3 || om / bm > 1.3) ? 1 : 0
}'
