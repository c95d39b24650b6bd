#!/usr/bin/env bash
# Start-up to the main window on screen, each run as a whole process, against a bare Qt program
# that shows one window, and against the same window showing one line of Chinese text (what any
# program with text pays for fonts). The program runs with three sponsor hosts: one that refuses connections
# (gate off), a local one that answers at once, and a local one that answers after 100 ms; each
# with the switch read on its own thread from the start (as the program runs) and read in the
# show handler (as it did before). Reports the median wall time and the median peak resident
# memory of RUNS runs of each, and the ratios of the gate-off start-up to both yardsticks. Exits
# non-zero when a ratio to the bare window is above 1.3.
#
#   bench/startup_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a configured build (Release for figures worth quoting) with the targets
# prixolo_startup_bench_child, prixolo_bare_window and prixolo_sponsor_host_stub built.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-40}
ours="$build/bench/prixolo_startup_bench_child"
bare="$build/bench/prixolo_bare_window"
stub="$build/bench/prixolo_sponsor_host_stub"
for program in "$ours" "$bare" "$stub"; do
    [[ -x $program ]] || { echo "missing $program: build prixolo_startup_bench_child, prixolo_bare_window and prixolo_sponsor_host_stub" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (package time)" >&2; exit 2; }

export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
stub_pids=()
cleanup() {
    for pid in "${stub_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a sponsor host on 127.0.0.1 that answers after $1 ms, in this shell so that the exit
# trap ends it, and sets stub_host to its host:port.
start_stub() {
    local out="$work/stub-$1"
    "$stub" "$1" >"$out" 2>/dev/null </dev/null &
    stub_pids+=($!)
    for _ in $(seq 50); do
        if [[ -s $out ]]; then
            stub_host="127.0.0.1:$(head -n1 "$out")"
            return
        fi
        sleep 0.1
    done
    echo "the sponsor host stub did not start" >&2
    exit 2
}

# Port 9 on this machine: nothing listens there, so the switch read is refused at once.
refused=127.0.0.1:9
start_stub 0
at_once=$stub_host
start_stub 100
after_100ms=$stub_host

# One run: appends "microseconds kilobytes" to the file $1.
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

# name, then the command line
scenarios=(
    "bare window|$bare"
    "bare window with a Chinese label|$bare --label"
    "gate off, thread|$ours $refused"
    "gate off, in show handler|$ours $refused --switch-read-when-shown"
    "host at once, thread|$ours $at_once"
    "host at once, in show handler|$ours $at_once --switch-read-when-shown"
    "host after 100 ms, thread|$ours $after_100ms"
    "host after 100 ms, in show handler|$ours $after_100ms --switch-read-when-shown"
)

# Warm the file cache, then take the scenarios in turn within each round, so that drift on the
# machine hits all of them alike.
for index in "${!scenarios[@]}"; do
    IFS='|' read -r _ command <<<"${scenarios[$index]}"
    measure /dev/null $command
    : >"$work/$index"
done
for ((run = 0; run < runs; ++run)); do
    for index in "${!scenarios[@]}"; do
        IFS='|' read -r _ command <<<"${scenarios[$index]}"
        measure "$work/$index" $command
    done
done

# The chart library belongs to the chart window: a start-up must not load it.
printf '%s\n' "$("$ours" "$refused")"
printf 'runs each: %d\n' "$runs"
printf '%-36s %12s %12s\n' "start-up" "wall (ms)" "peak RSS (KiB)"
for index in "${!scenarios[@]}"; do
    IFS='|' read -r name _ <<<"${scenarios[$index]}"
    awk -v name="$name" -v us="$(median "$work/$index" 1)" -v kb="$(median "$work/$index" 2)" \
        'BEGIN { printf "%-36s %12.1f %12d\n", name, us / 1000, kb }'
done

bare_us=$(median "$work/0" 1)
bare_kb=$(median "$work/0" 2)
label_us=$(median "$work/1" 1)
label_kb=$(median "$work/1" 2)
ours_us=$(median "$work/2" 1)
ours_kb=$(median "$work/2" 2)
awk -v ot="$ours_us" -v bt="$label_us" -v om="$ours_kb" -v bm="$label_kb" 'BEGIN {
    printf "gate off against the bare window with a label: wall time %.2f, peak RSS %.2f\n", ot / bt, om / bm
}'
awk -v ot="$ours_us" -v bt="$bare_us" -v om="$ours_kb" -v bm="$bare_kb" 'BEGIN {
    printf "gate off against the bare window: wall time %.2f, peak RSS %.2f\n", ot / bt, om / bm
    exit (ot / bt > 1.3 || om / bm > 1.3) ? 1 : 0
}'
