#!/usr/bin/env bash
# Peak RSS of prixolo-service tracking 10^4 items (10^6 points) while wrk asks for random items
# at 64 connections. Usage: bench/service/memory-under-load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
seconds=${2:-20}
work=$(mktemp -d)
service_pid=""
cleanup() {
    [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

sed -E 's#https?://[A-Za-z0-9.-]+/#http://127.0.0.1:9/#g' service/rules/shops.toml > "$work/shops.toml"
"$build/bench/seed_store" "$work/prices.sqlite" 10000 100
echo "store: $(du -k "$work/prices.sqlite" | cut -f1) KiB for 10^6 points"

"$build/prixolo-service" serve --listen 127.0.0.1:18093 --database "sqlite:$work/prices.sqlite" \
    --rules "$work/shops.toml" > "$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:18093/health" > /dev/null && break
    sleep 0.1
done
echo "idle: $(grep VmRSS /proc/$service_pid/status)"
wrk -t2 -c64 -d"${seconds}s" --latency -s bench/service/random-item.lua "http://127.0.0.1:18093/" \
    | grep -E "Requests/sec|99%|Non-2xx|Socket errors"
echo "peak: $(grep VmHWM /proc/$service_pid/status)"
