#!/usr/bin/env bash
# prixolo-service beside nginx serving the same bodies as static files, in one run: lookups of one
# hot record, then of random items among all seeded ones (100 points each), every load driven by
# `wrk -t2 -c64` with the same request lines for both servers. Prints each ratio of throughput
# and of p99 latency, and the CPU time each server spent per request (user and system, all its
# threads and workers), which depends less on what else the machine runs. Everything runs on
# 127.0.0.1.
# Usage: bench/service/random-vs-nginx.sh [BUILD_DIR] [SECONDS] [ITEMS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
seconds=${2:-10}
items=${3:-10000}
readonly service_port=18096 nginx_port=18097
# A fixed stamp would become an asker at another offset as the clock moves on (and at a
# quarter-hour boundary the nginx files would differ from the service's answers).
readonly stamp="$(($(date +%s) + 8 * 3600))839" hot=100000000042  # an asker in China (+8 h) now
work=$(mktemp -d)
service_pid="" nginx_pid=""
cleanup() {
    [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Rules that point every shop at a closed local port: the benchmark never reaches a shop.
sed -E 's#https?://[A-Za-z0-9.-]+/#http://127.0.0.1:9/#g' service/rules/shops.toml >"$work/shops.toml"
"$build/bench/seed_store" "$work/prices.sqlite" "$items" 100

"$build/prixolo-service" serve --listen "127.0.0.1:$service_port" \
    --database "sqlite:$work/prices.sqlite" --rules "$work/shops.toml" >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$service_port/health" >/dev/null && break
    sleep 0.1
done

# Every record once, as the service answers it, into the files nginx serves: one curl, one
# keep-alive connection.
mkdir -p "$work/www/records" "$work/nginx"
for ((n = 0; n < items; n++)); do
    id=$((100000000000 + n))
    echo "url = \"http://127.0.0.1:$service_port/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/$id.html&_=$stamp\""
    echo "output = \"$work/www/records/$id.json\""
done >"$work/fetch.conf"
curl -sf --config "$work/fetch.conf"
fetched=$(find "$work/www/records" -name '*.json' -size +100c | wc -l)
if ((fetched != items)); then
    echo "only $fetched of $items records fetched; see $work/service.log" >&2
    exit 1
fi
echo "records: $items, $(du -sk "$work/www/records" | cut -f1) KiB"

chmod 755 "$work"  # nginx workers may run as www-data
chmod -R a+rX "$work/www"
# The same request lines reach nginx: the item id is taken from the link to name the file.
cat >"$work/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/nginx; proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx; uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
    map \$arg_link \$record {
        "~/(?<id>[0-9]+)\\.html\$" /records/\$id.json;
        default /missing;
    }
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
        default_type application/json;
        location = /ext/productLinkSearch { try_files \$record =404; }
    }
}
CONF
nginx -c "$work/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
hot_query="/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/$hot.html&_=$stamp"
for _ in $(seq 50); do
    curl -sf "http://127.0.0.1:$nginx_port$hot_query" >"$work/nginx-hot.json" 2>/dev/null && break
    sleep 0.1
done
curl -sf "http://127.0.0.1:$service_port$hot_query" >"$work/service-hot.json"
cmp -s "$work/nginx-hot.json" "$work/service-hot.json" || {
    echo "nginx does not serve the service's body" >&2
    exit 1
}

# CPU time (user and system, clock ticks) of the given processes and their threads so far.
cpu_ticks() {
    local total=0 pid
    for pid in "$@"; do
        total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
    done
    echo "$total"
}

# Prints "requests-per-second p99-in-ms cpu-microseconds-per-request" of one wrk run against the
# server whose processes are PIDS (a space-separated list); ARGS are wrk's after the duration.
measure() { # PIDS ARGS...
    local pids=$1 out before after
    shift
    before=$(cpu_ticks $pids)
    out=$(wrk -t2 -c64 -d"${seconds}s" --latency "$@")
    after=$(cpu_ticks $pids)
    if grep -qE "Non-2xx|Socket errors" <<<"$out"; then
        echo "wrk reported errors:" >&2
        echo "$out" >&2
        exit 1
    fi
    awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" '
         /Requests\/sec/ { rate = $2 }
         / requests in / { requests = $1 }
         / 99% / { v = $2; unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-z]+$/, "", v)
                   ms = unit == "us" ? v / 1000 : unit == "s" ? v * 1000 : v }
         END { printf "%.0f %.2f %.1f\n", rate, ms, ticks / hz * 1e6 / requests }' <<<"$out"
}

printf '%-22s %11s %7s %7s %11s %7s %7s %6s %6s %6s\n' load "service r/s" "p99 ms" "CPU us" \
    "nginx r/s" "p99 ms" "CPU us" "r/s ÷" "p99 ÷" "CPU ÷"
row() { # NAME then wrk arguments
    local name=$1 service nginx s_rate s_p99 s_cpu n_rate n_p99 n_cpu
    shift
    service=$(measure "$service_pid" "$@" "http://127.0.0.1:$service_port$target")
    nginx=$(measure "$nginx_pid $(pgrep -P "$nginx_pid" | tr '\n' ' ')" "$@" \
        "http://127.0.0.1:$nginx_port$target")
    read -r s_rate s_p99 s_cpu <<<"$service"
    read -r n_rate n_p99 n_cpu <<<"$nginx"
    printf '%-22s %11s %7s %7s %11s %7s %7s %6.2f %6.2f %6.2f\n' "$name" "$s_rate" "$s_p99" \
        "$s_cpu" "$n_rate" "$n_p99" "$n_cpu" "$(bc -l <<<"$s_rate / $n_rate")" \
        "$(bc -l <<<"$s_p99 / $n_p99")" "$(bc -l <<<"$s_cpu / $n_cpu")"
}
target=$hot_query
row "one hot record"
target=/
export PRIXOLO_ITEMS=$items PRIXOLO_STAMP=$stamp
row "random among $items" -s bench/service/random-item.lua
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
