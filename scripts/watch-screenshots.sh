#!/usr/bin/env bash
# Takes the watch list's pictures on an Xvfb display, against a local fake price service that
# answers lookups and /api/v1/ (three watched items, one raised then cut, three alerts):
#   docs/watch-buttons.png        the main window with 关注 and 我的关注 after a lookup
#   docs/watch-list.png           the window 我的关注, with 提醒记录 under the list
#   docs/price-chart-verdict.png  the trend chart with the verdict lines, the rise and cut marked
#                                 and a stretch out of stock shaded
#
#   scripts/watch-screenshots.sh [BUILD_DIR]
#
# Needs the targets prixolo_test_child and prixolo_watch_module built, xvfb-run and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
child="$build/prixolo_test_child"
[[ -x $child ]] || { echo "missing $child: build prixolo_test_child" >&2; exit 2; }

work=$(mktemp -d)
service_pid=
cleanup() {
    [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

python3 - "$work/port" <<'PY' &
import datetime, http.server, json, sys
start = 1693533600  # 2023-09-01 02:00 UTC
day = 86400
steps = {0: 2999.0, 30: 2799.0, 70: 2599.0, 110: 3199.0, 115: 2699.0}
points, price = [], None
for d in range(120):
    price = steps.get(d, price)
    points.append((start + d * day, price))
def iso(seconds):
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
def dated(d, p):
    return {"price": "%.2f" % p, "at": iso(start + d * day)}
# The lookup reads a title made of \u escapes only, as the price service writes it.
title = "".join("\\u%04x" % ord(c) for c in "小米手机 12GB+256GB")
record = ('{"Title":"%s","Price":"%.2f","Prices":[%s]},'
          '"LargeImageUrl":"","x":1}' % (title, price, ",".join("[%d,%.2f]" % p for p in points))).encode()
deal = {"lowest_30d": dated(109, 2599), "highest_30d": dated(110, 3199), "lowest_ever": dated(70, 2599),
        "last_cut": {"at": iso(start + 115 * day), "from": "3199.00", "to": "2699.00"},
        "reference_7d": "2599.00", "real_cut": "-100.00", "raised_then_cut": True,
        "raised_at": iso(start + 110 * day), "raised_from": "2599.00", "raised_to": "3199.00"}
plain = {"lowest_30d": None, "highest_30d": None, "lowest_ever": None, "last_cut": None,
         "reference_7d": None, "real_cut": None, "raised_then_cut": False, "raised_at": None,
         "raised_from": None, "raised_to": None}
now = iso(start + 119 * day + 3600)
def watch(key, link, title, price, was, lowest, target, d):
    return {"key": key, "link": link, "title": title, "picture": "", "price": price,
            "in_stock": price is not None, "price_when_watched": was, "watched_at": iso(start),
            "lowest": lowest, "highest": None, "target_price": target, "drop_percent": 5,
            "notify_restock": True, "last_checked": now, "status": "ok", "status_reason": None,
            "deal": d}
watches = [
    watch("jd:100012043978", "https://item.jd.com/100012043978.html", "小米手机 12GB+256GB",
          "2699.00", "2999.00", dated(70, 2599), "2500.00", deal),
    watch("dangdang:29512345", "http://product.dangdang.com/29512345.html", "深入理解计算机系统(原书第3版)",
          "109.00", "99.00", dated(3, 89), None, plain),
    watch("taobao:652233445566", "https://item.taobao.com/item.htm?id=652233445566", "机械键盘 87键 茶轴",
          None, "329.00", dated(12, 299), "280.00", plain),
]
def alert(number, d, key, title, link, kind, old, new, shown):
    return {"id": number, "at": iso(start + d * day + 3600 * number), "key": key, "title": title,
            "link": link, "kind": kind, "old_price": old, "new_price": new, "shown": shown}
alerts = [
    alert(1, 70, "jd:100012043978", "小米手机 12GB+256GB", "https://item.jd.com/100012043978.html",
          "lowest_ever", "2799.00", "2599.00", True),
    alert(2, 115, "jd:100012043978", "小米手机 12GB+256GB", "https://item.jd.com/100012043978.html",
          "price_drop", "3199.00", "2699.00", True),
    alert(3, 118, "taobao:652233445566", "机械键盘 87键 茶轴",
          "https://item.taobao.com/item.htm?id=652233445566", "price_drop", "329.00", "299.00", False),
]
class Service(http.server.BaseHTTPRequestHandler):
    def answer(self, status, body, kind="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        if self.path.startswith("/ext/productLinkSearch"):
            return self.answer(200, record, "text/plain")
        if self.path.startswith("/api/v1/items?link="):
            # The first item with its changes, out of stock from day 85 to day 95.
            changes = [dated(d, p) for d, p in sorted(steps.items())]
            changes.insert(3, {"price": None, "at": iso(start + 85 * day)})
            changes.insert(4, dated(95, 2599))
            return self.answer(200, json.dumps(dict(watches[0], points=changes)).encode())
        if self.path.startswith("/api/v1/watches?link="):
            return self.answer(200, json.dumps({"watches": watches[:1]}).encode())
        if self.path.startswith("/api/v1/watches"):
            return self.answer(200, json.dumps({"watches": watches}).encode())
        if self.path.startswith("/api/v1/alerts"):
            return self.answer(200, json.dumps({"alerts": alerts}).encode())
        self.answer(404, b"")
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Service)
open(sys.argv[1], "w").write(str(server.server_port))
server.serve_forever()
PY
service_pid=$!
for _ in $(seq 50); do [[ -s $work/port ]] && break; sleep 0.1; done
host="127.0.0.1:$(cat "$work/port")"

mkdir -p docs
# A home of its own, so the watch list window opens at its first size.
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
xvfb-run -a -s "-screen 0 1280x800x24" env -u QT_QPA_PLATFORM "$child" \
    --sponsor-host "$host" --price-host "$host" --lookup "https://item.jd.com/100012043978.html" \
    --main-screenshot "$PWD/docs/watch-buttons.png" \
    --watch-list-screenshot "$PWD/docs/watch-list.png" \
    --chart-screenshot "$PWD/docs/price-chart-verdict.png"
