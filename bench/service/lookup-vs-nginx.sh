#!/usr/bin/env bash
# Lookups per second and p99 latency of prixolo-service answering a 1,000-point record at 64
# connections, beside nginx serving the same record as a static file; both driven by wrk on
# 127.0.0.1. Usage: bench/service/lookup-vs-nginx.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
seconds=${2:-10}
work=$(mktemp -d)
service_pid="" nginx_pid=""
cleanup() {
    [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Rules that point every shop at a closed local port: the benchmark never reaches a shop.
sed -E 's#https?://[A-Za-z0-9.-]+/#http://127.0.0.1:9/#g' service/rules/shops.toml > "$work/shops.toml"
"$build/bench/seed_store" "$work/prices.sqlite" 1 1000

"$build/prixolo-service" serve --listen 127.0.0.1:18091 --database "sqlite:$work/prices.sqlite" \
    --rules "$work/shops.toml" > "$work/service.log" 2>&1 &
service_pid=$!
stamp="$(($(date +%s) + 8 * 3600))839"  # an asker in China (+8 h) now, as the lookup sends it
query="/ext/productLinkSearch?group=items,prices&link=http://item.jd.com/100000000000.html&_=$stamp"
for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:18091/health" > /dev/null && break
    sleep 0.1
done
curl -sf "http://127.0.0.1:18091$query" > "$work/record.json"
echo "record: $(wc -c < "$work/record.json") bytes, $(grep -o '\],\[' "$work/record.json" | wc -l | awk '{print $1 + 1}') points"

mkdir -p "$work/www" "$work/nginx"
chmod 755 "$work"  # nginx workers run as www-data
cp "$work/record.json" "$work/www/record.json"
chmod -R a+rX "$work/www"
cat > "$work/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/nginx; proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx; uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
    server {
        listen 127.0.0.1:18092;
        location / { root $work/www; default_type application/json; }
    }
}
CONF
nginx -c "$work/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
sleep 0.5

echo "== prixolo-service"
wrk -t2 -c64 -d"${seconds}s" --latency "http://127.0.0.1:18091$query" | grep -E "Requests/sec|99%|Non-2xx|Socket errors"
echo "== nginx (static file)"
wrk -t2 -c64 -d"${seconds}s" --latency "http://127.0.0.1:18092/record.json" | grep -E "Requests/sec|99%|Non-2xx|Socket errors"
