#!/usr/bin/env bash
# A hundred lookups against a local server beside the curl command line fetching the same two
# URLs a hundred times from the same server; prints the times and the lookups' time as a multiple
# of curl's (the target is at most 1.2).
#   bench/lookup-vs-curl.sh [build dir]        (default: build, as made by scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j2 --target prixolo_lookup_bench >/dev/null

QT_QPA_PLATFORM=offscreen "$build/bench/prixolo_lookup_bench" --benchmark_format=csv \
    --benchmark_filter='HundredLookups|CurlHundredFetches' 2>/dev/null |
    awk -F, '
        { gsub(/"/, "", $1) }
        $1 ~ /^HundredLookups/ { ours = $3 }
        $1 ~ /picture_to_file:0/ { toNull = $3 }
        $1 ~ /picture_to_file:1/ { toFile = $3 }
        END {
            if (ours == "" || toNull == "" || toFile == "") { print "benchmark failed"; exit 1 }
            printf "100 lookups:                          %8.1f ms\n", ours
            printf "curl, picture stored in a file:       %8.1f ms  (lookups: %.2fx)\n", toFile, ours / toFile
            printf "curl, every body thrown away:         %8.1f ms  (lookups: %.2fx)\n", toNull, ours / toNull
        }'
