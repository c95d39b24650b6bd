#!/usr/bin/env bash
# Instructions per lookup of prixolo-service under callgrind: N lookups of distinct items among
# 10^4 (100 points each), so none is answered from the record cache (cold), or N lookups of one
# item that the warm-up put in the cache (hot), asked one after another over one keep-alive
# connection. Instruction counts do not depend on the machine's load.
# Usage: bench/service/lookup-callgrind.sh [BUILD_DIR] [LOOKUPS] [OUT_FILE] [cold|hot]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
lookups=${2:-2000}
out=${3:-callgrind.lookups}
mode=${4:-cold}
[[ "$mode" == cold || "$mode" == hot ]] || { echo "mode is cold or hot, not $mode" >&2; exit 2; }
readonly items=10000 port=18095
readonly stamp="$(($(date +%s) + 8 * 3600))839"  # an asker in China (+8 h) now, as the lookup sends it
work=$(mktemp -d)
service_pid=""
cleanup() {
    [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

sed -E 's#https?://[A-Za-z0-9.-]+/#http://127.0.0.1:9/#g' service/rules/shops.toml >"$work/shops.toml"
"$build/bench/seed_store" "$work/prices.sqlite" "$items" 100

valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$build/prixolo-service" serve --listen "127.0.0.1:$port" \
    --database "sqlite:$work/prices.sqlite" --rules "$work/shops.toml" >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 600); do
    curl -sf "http://127.0.0.1:$port/health" >/dev/null && break
    sleep 0.2
done
# A few lookups first so that threads, connections and caches exist; then count from zero.
for id in 100000000000 100000000001 100000000002; do
    curl -sf "http://127.0.0.1:$port/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/$id.html&_=$stamp" >/dev/null
done
callgrind_control -z "$service_pid" >/dev/null 2>&1
# 7919 is prime to 10^4, so the first LOOKUPS multiples name distinct items.
for ((k = 1; k <= lookups; k++)); do
    id=$((100000000000 + (k * 7919) % items))
    [[ "$mode" == hot ]] && id=100000000000
    echo "url = \"http://127.0.0.1:$port/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/$id.html&_=$stamp\""
    echo "output = /dev/null"
done >"$work/curl.conf"
curl -sf --config "$work/curl.conf"
callgrind_control -d "$service_pid" >/dev/null 2>&1
sleep 1
kill "$service_pid"
wait "$service_pid" 2>/dev/null || true
service_pid=""
dump=$(ls "$work"/callgrind.out.* | head -1)
cp "$dump" "$out"
total=$(callgrind_annotate "$out" 2>/dev/null | grep -m1 -E 'PROGRAM TOTALS' | awk '{gsub(",", "", $1); print $1}')
echo "$mode lookups: $lookups, instructions: $total, per lookup: $((total / lookups))"
