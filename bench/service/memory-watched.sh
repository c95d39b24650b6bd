#!/usr/bin/env bash
# The price service's memory (RSS) idle and with 10^3 watched items, on Linux and, for the same
# sources, the Windows build under Wine: each starts on an empty SQLite database with the shipped
# rules pointed at a stand-in JD (tests/windows/e2e/stand_in_shop.py: a real saved page and price
# answer), is read 4 s after it listens (idle), then gets 10^3 watches through its own API
# (PUT /api/v1/watches) and is read again once it has collected every item once (at most 300 s).
# Runs in a network namespace of its own (needs root), so the fixed ports are free.
#
#   bench/service/memory-watched.sh [BUILD_DIR] [WINDOWS_FOLDER]
#     defaults: build and build-windows-i686/Prixolo-<version>-i686 (skipped when missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [[ -z ${PRIXOLO_IN_OWN_NETWORK:-} ]]; then
    PRIXOLO_IN_OWN_NETWORK=1 exec unshare -n bash "$PWD/bench/service/memory-watched.sh" "$@"
fi
ip link set lo up
build=${1:-build}
version=$(sed -n 's/^project(Prixolo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
windows_folder=${2:-build-windows-i686/Prixolo-$version-i686}
port=18095
shop_port=18096
items=1000
work=$(mktemp -d)
service_pid="" shop_pid=""
stop_service() {
    if [[ -n $service_pid ]]; then
        kill "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
        service_pid=
    fi
}
cleanup() {
    stop_service
    [[ -n ${WINEPREFIX:-} ]] && timeout 30 wineserver -k 2>/dev/null || true
    [[ -n $shop_pid ]] && kill "$shop_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

sed -E -e "s#https?://([A-Za-z0-9.-]+)/#http://127.0.0.1:$shop_port/\\1/#g" \
    -e 's/^min_gap_ms = [0-9]+/min_gap_ms = 1/' \
    -e 's/^redirect_domains = \[[^]]*\]/redirect_domains = ["127.0.0.1"]/' \
    service/rules/shops.toml >"$work/shops.toml"
python3 tests/windows/e2e/stand_in_shop.py 127.0.0.1 "$shop_port" "$work/shop.log" &
shop_pid=$!

rss_mb() { awk -v key="$2:" '$1 == key { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
pages_fetched() { grep -c '^GET /item.jd.com/' "$work/shop.log" 2>/dev/null || true; }

# Starts with `serve` given as the arguments, waits for it to listen, and measures.
measure() {
    local name=$1
    shift
    : >"$work/shop.log"
    "$@" serve --listen "127.0.0.1:$port" --rules "$rules" --database "sqlite:$database" \
        --enrolments-per-minute 100000 \
        >"$work/$name.log" 2>&1 &
    service_pid=$!
    local tries=600
    until curl -sf --max-time 2 "http://127.0.0.1:$port/health" >/dev/null; do
        ((tries-- > 0)) || { echo "$name: the service did not listen" >&2; exit 1; }
        sleep 0.1
    done
    sleep 4
    local idle
    idle=$(rss_mb "$service_pid" VmRSS)
    local started=$SECONDS
    for i in $(seq 0 $((items - 1))); do
        printf '{"link":"https://item.jd.com/%d.html","target_price":"1799.00","drop_percent":5}\n' \
            $((100000000000 + i))
    done | while read -r body; do
        curl -sf -o /dev/null --max-time 30 -X PUT -H "Content-Type: application/json" \
            --data "$body" "http://127.0.0.1:$port/api/v1/watches"
    done
    local watched=$((SECONDS - started))
    tries=3000
    while (($(pages_fetched) < items)); do
        ((tries-- > 0)) || { echo "$name: collected only $(pages_fetched) items in 300 s" >&2; break; }
        sleep 0.1
    done
    sleep 2
    echo "$name: idle $idle MB; $items watched and collected once: RSS $(rss_mb "$service_pid" VmRSS) MB, peak $(rss_mb "$service_pid" VmHWM) MB (watches added in ${watched} s, all collected after $((SECONDS - started)) s)"
    stop_service
}

rules=$work/shops.toml database=$work/linux.sqlite
measure linux "$build/prixolo-service"

if [[ -f $windows_folder/prixolo-service.exe ]]; then
    export WINEPREFIX=$work/wine WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    timeout 180 wineboot -i >/dev/null 2>&1
    rules=$(winepath -w "$work/shops.toml") database=$(winepath -w "$work/windows.sqlite")
    measure "i686 under Wine" wine "$windows_folder/prixolo-service.exe"
else
    echo "no $windows_folder/prixolo-service.exe: the Wine figures are left out (scripts/windows-build.sh i686)"
fi
