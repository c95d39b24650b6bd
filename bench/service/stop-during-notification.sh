#!/usr/bin/env bash
# How long `prixolo-service` takes to exit on SIGTERM while its desktop channel waits on a
# notification service that keeps silent: one that never starts and one that never answers, each
# on a private session bus (bench/service/notification_stub.cpp). One alert's desktop delivery is
# pending in the store, so the channel is in its attempt when the signal comes.
#   bash bench/service/stop-during-notification.sh build
set -euo pipefail
build=${1:-build}
program="$build/prixolo-service"
stub="$build/bench/notification_stub"
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT

for manner in never-starts never-answers; do
    database="sqlite:$work/$manner.sqlite"
    "$program" track http://item.jd.com/100012345678.html --database "$database" >/dev/null
    sqlite3 "$work/$manner.sqlite" <<'SQL'
INSERT INTO alert(id, at, item_key, title, link, kind, new_price_fen)
  VALUES (1, strftime('%s', 'now'), 'jd:100012345678', '小米 Redmi K70 手机',
          'https://item.jd.com/100012345678.html', 'below_target', 179900);
INSERT INTO delivery(alert_id, channel, next_attempt_at) VALUES (1, 'desktop', 0);
SQL
    # The stub runs while its standard input (fd 3 here) stays open.
    exec 3> >("$stub" "$manner" > "$work/address")
    for _ in $(seq 100); do [ -s "$work/address" ] && break; sleep 0.1; done
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/address") "$program" serve --listen 127.0.0.1:0 \
        --database "$database" --collectors 0 --notify desktop > "$work/service.log" 2>&1 &
    service=$!
    sleep 3  # the desktop attempt is in flight
    grep -q "通知渠道: desktop" "$work/service.log" || { cat "$work/service.log"; exit 1; }
    start=$(date +%s.%N)
    kill -TERM $service
    wait $service || true
    end=$(date +%s.%N)
    echo "$manner: exit after SIGTERM: $(echo "$end - $start" | bc) s"
    grep "提醒 1" "$work/service.log" || true
    exec 3>&-
    sleep 0.5
    rm -f "$work/address"
done
