#!/usr/bin/env bash
# Lookups per second of prixolo-service with a record of 100 points over 10^4 items: one instance
# on SQLite, one on PostgreSQL, three on PostgreSQL behind haproxy, all driven by the same wrk
# load. Everything runs on 127.0.0.1; every shop is switched off in the rules, so nothing is
# collected and nothing leaves this machine.
#
#   bash bench/store/instances.sh [BUILD_DIR] [SECONDS] [WARM-UP SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
seconds=${2:-10}
warmup=${3:-10} # seconds of load before each measured run; 0 measures from a cold start
program=$build/prixolo-service
[[ -x $program ]] || {
    echo "no $program; build the prixolo-service target first" >&2
    exit 1
}

work=$(mktemp -d /tmp/prixolo-instances.XXXXXXXX)
# The cluster's folder of its own: the server's user must be able to reach it.
cluster=$(mktemp -d /tmp/prixolo-pg.XXXXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    bash scripts/postgres-cluster.sh stop "$cluster" || true
    rm -rf "$work" "$cluster"
}
trap cleanup EXIT

readonly items=10000 points=100 start=1700000000
# Items asked for a moment ago, as the items of a busy service are: a lookup marks an item at
# most once an hour, so in the steady state lookups only read. An asker in China (+8 h) now.
readonly asked=$(date +%s)
readonly stamp="$((asked + 8 * 3600))839"
fill_items="INSERT INTO item(shop, shop_code, shop_item_id, title, image_url, cur_price_fen,
    cur_state, last_requested_at, next_check_at)
  SELECT 'jd', '', CAST(100000000000 + n AS TEXT), 'Item ' || n, 'https://img.example/p.jpg',
    10000 + n, 0, $asked, 4000000000 FROM series_n;"
fill_points="INSERT INTO price_point(item_id, t, price_fen)
  SELECT item.id, $start + d * 86400, 10000 + d FROM item, series_d;"

sed 's/^enabled = true/enabled = false/' service/rules/shops.toml >"$work/rules.toml"

echo "filling SQLite and PostgreSQL with $items items of $points points" >&2
"$program" list --database "sqlite:$work/prices.sqlite" >/dev/null
sqlite3 "$work/prices.sqlite" <<EOF
BEGIN;
CREATE TEMP TABLE series_n AS WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < $items - 1) SELECT n FROM s;
CREATE TEMP TABLE series_d AS WITH RECURSIVE s(d) AS (SELECT 0 UNION ALL SELECT d + 1 FROM s WHERE d < $points - 1) SELECT d FROM s;
$fill_items
$fill_points
COMMIT;
EOF

uri=$(bash scripts/postgres-cluster.sh start "$cluster")
"$program" list --database "$uri" >/dev/null
psql -X -q "$uri" <<EOF
CREATE TEMP TABLE series_n AS SELECT generate_series(0, $items - 1) AS n;
CREATE TEMP TABLE series_d AS SELECT generate_series(0, $points - 1) AS d;
$fill_items
$fill_points
VACUUM ANALYZE item, price_point;
EOF

free_port() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 40000))
        [[ -z $(ss -Hltn "sport = :$port") ]] && echo "$port" && return 0
    done
    echo "no free port on 127.0.0.1" >&2
    exit 1
}

serve() { # DATABASE PORT
    "$program" serve --listen "127.0.0.1:$2" --database "$1" --rules "$work/rules.toml" \
        --interval 86400 >>"$work/serve.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        curl -sf "http://127.0.0.1:$2/health" >/dev/null && return 0
        sleep 0.1
    done
    echo "the service on port $2 did not start; see $work/serve.log" >&2
    exit 1
}

# The same random items as bench/service/random-item.lua asks the service alone for.
export PRIXOLO_ITEMS=$items PRIXOLO_STAMP=$stamp

load() { # NAME PORT
    echo "== $1"
    # A known item must answer its whole record, or the figures would measure something else.
    curl -sf "http://127.0.0.1:$2/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/100000000042.html&_=$stamp" |
        grep -q '"Prices":\[\[' || {
        echo "the service on port $2 does not answer the record" >&2
        exit 1
    }
    # The steady state: every instance has read the items once and keeps them while no record
    # changes (nothing is collected here).
    if ((warmup > 0)); then
        wrk -t2 -c32 -d"${warmup}s" -s bench/service/random-item.lua "http://127.0.0.1:$2" >/dev/null
    fi
    wrk -t2 -c32 -d"${seconds}s" --latency -s bench/service/random-item.lua "http://127.0.0.1:$2" |
        grep -E "Requests/sec|Latency|99%"
}

port=$(free_port)
serve "sqlite:$work/prices.sqlite" "$port"
load "one instance, SQLite" "$port"

port=$(free_port)
serve "$uri" "$port"
load "one instance, PostgreSQL" "$port"

# Three fresh instances behind haproxy: NAME, haproxy's MODE, its BALANCE lines.
three_behind_haproxy() {
    local name=$1 mode=$2 balance=$3 backends=() port front instance
    for instance in 1 2 3; do
        port=$(free_port)
        serve "$uri" "$port"
        backends+=("    server i$instance 127.0.0.1:$port")
    done
    front=$(free_port)
    cat >"$work/haproxy-$front.cfg" <<EOF
defaults
    mode $mode
    timeout connect 5s
    timeout client 30s
    timeout server 30s
frontend prices
    bind 127.0.0.1:$front
    default_backend instances
backend instances
    $balance
$(printf '%s\n' "${backends[@]}")
EOF
    haproxy -f "$work/haproxy-$front.cfg" -db >>"$work/haproxy.log" 2>&1 &
    pids+=($!)
    sleep 1
    load "$name" "$front"
}

# Connections dealt in turn: every instance reads every item.
three_behind_haproxy "three instances, PostgreSQL, behind haproxy" tcp "balance roundrobin"
# Requests dealt by the item asked for: each item is read by one instance.
three_behind_haproxy "three instances, PostgreSQL, behind haproxy balancing by item" http \
    "balance url_param link
    hash-type consistent"
