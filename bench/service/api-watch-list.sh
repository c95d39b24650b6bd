#!/usr/bin/env bash
# GET /api/v1/watches through the real prixolo-service on 127.0.0.1: 10^3 watches, each item with
# 100 points. Prints the first answer after the watches were made (every item's view kept from
# the PUT) and the first after a restart (every item read from the store in one batch as the
# service starts), then the median and the slowest of 50 more, as curl measures them (connect to
# last byte).
# Usage: bench/service/api-watch-list.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
port=18093
work=$(mktemp -d)
service_pid=""
stop_service() {
    if [[ -n "$service_pid" ]]; then
        kill "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
        service_pid=""
    fi
}
trap 'stop_service; rm -rf "$work"' EXIT

# Rules that point every shop at a closed local port: the benchmark never reaches a shop.
sed -E 's#https?://[A-Za-z0-9.-]+/#http://127.0.0.1:9/#g' service/rules/shops.toml > "$work/shops.toml"
"$build/bench/seed_store" "$work/prices.sqlite" 1000 100

start_service() {
    "$build/prixolo-service" serve --listen "127.0.0.1:$port" --database "sqlite:$work/prices.sqlite" \
        --rules "$work/shops.toml" --collectors 0 >> "$work/service.log" 2>&1 &
    service_pid=$!
    for _ in $(seq 100); do
        curl -sf "http://127.0.0.1:$port/health" > /dev/null && return
        sleep 0.1
    done
    echo "the service did not start" >&2
    exit 1
}

list_time() {
    curl -sf -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$port/api/v1/watches"
}

start_service
for i in $(seq 0 999); do
    printf '{"link":"https://item.jd.com/%d.html","target_price":"1799.00","drop_percent":5}' \
        $((100000000000 + i))
    echo
done | while read -r body; do
    curl -sf -o /dev/null -X PUT -H "Content-Type: application/json" --data "$body" \
        "http://127.0.0.1:$port/api/v1/watches"
done
first=$(curl -sf -o "$work/list.json" -w '%{time_total}' "http://127.0.0.1:$port/api/v1/watches")
echo "watches: $(grep -o '"key":' "$work/list.json" | wc -l), body $(wc -c < "$work/list.json") bytes"
echo "first list after the PUTs (views kept from them): $first s"
stop_service
start_service
echo "after a restart (all read from the store at start): first $(list_time) s"
for _ in $(seq 50); do list_time; done | sort -n | awk '
    { t[NR] = $1 } END { printf "50 more: median %.4f s, slowest %.4f s\n", t[int((NR + 1) / 2)], t[NR] }'
