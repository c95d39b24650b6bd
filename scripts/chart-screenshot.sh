#!/usr/bin/env bash
# Takes the trend chart window of a lookup against a local fake price service (half a year of
# daily prices up to today), on an Xvfb display:
#   docs/price-chart.png          the whole history (全部, the default)
#   docs/price-chart-period.png   近90天 chosen
#   docs/price-chart-saved.png    the picture 保存图片 writes for 近90天: title, period, chart, lines
#
#   scripts/chart-screenshot.sh [BUILD_DIR]
#
# Needs the target prixolo_test_child built, xvfb-run and python3.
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

# The fake service answers every query with the same record and serves no switch file.
python3 - "$work/port" <<'PY' &
import http.server, math, sys, time
points = []
# Wall-clock seconds (local time read as UTC), the last day today.
now = time.time() - time.timezone
first = int(now // 86400 - 181) * 86400
price = 2999.0
for day in range(182):
    if day in (20, 61, 95, 140, 171):
        price -= (300, 150, -200, 400, -100)[(20, 61, 95, 140, 171).index(day)]
    if day % 30 == 12:
        price -= 50
    points.append("[%d,%.2f]" % (first + day * 86400 + 36000, price))
record = ('{"Title":"\\u5c0f\\u7c73\\u624b\\u673a","Price":"%.2f","Prices":[%s]},'
          '"LargeImageUrl":"","x":1}' % (price, ",".join(points))).encode()
class Service(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        found = self.path.startswith("/ext/productLinkSearch")
        self.send_response(200 if found else 404)
        self.send_header("Content-Length", str(len(record) if found else 0))
        self.end_headers()
        if found:
            self.wfile.write(record)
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
xvfb-run -a -s "-screen 0 1024x768x24" env -u QT_QPA_PLATFORM "$child" \
    --sponsor-host "$host" --price-host "$host" --lookup "https://item.jd.com/100012043978.html" \
    --chart-screenshot "$PWD/docs/price-chart.png"
xvfb-run -a -s "-screen 0 1024x768x24" env -u QT_QPA_PLATFORM "$child" \
    --sponsor-host "$host" --price-host "$host" --lookup "https://item.jd.com/100012043978.html" \
    --chart-period 近90天 --chart-screenshot "$PWD/docs/price-chart-period.png" \
    --saved-chart-picture "$PWD/docs/price-chart-saved.png"
