#!/usr/bin/env bash
# Takes docs/lookup-busy.png: the main window while a lookup waits for a local fake price service
# that answers the first query and holds the second, on an Xvfb display.
#
#   scripts/busy-screenshot.sh [BUILD_DIR]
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

python3 - "$work/port" <<'PY' &
import http.server, socketserver, sys, time
title = "华为 HUAWEI Mate 60 Pro 12GB+512GB 雅川青 卫星通话 超可靠玄武架构 全焦段超清影像 鸿蒙智能手机"
escaped = "".join("\\u%04x" % ord(c) for c in title)
points = ",".join("[%d,%.2f]" % (1688169600 + day * 86400 + 36000, 6999 - (day // 20) * 100)
                  for day in range(0, 182, 7))
record = ('{"Title":"%s","Price":"6199.00","Prices":[%s]},"LargeImageUrl":"","x":1}'
          % (escaped, points)).encode()
queries = 0
class Service(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        global queries
        if not self.path.startswith("/ext/productLinkSearch"):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        queries += 1
        if queries > 1:
            time.sleep(20)  # the held answer the screenshot is taken during
        self.send_response(200)
        self.send_header("Content-Length", str(len(record)))
        self.end_headers()
        self.wfile.write(record)
    def log_message(self, *args):
        pass
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
server = Server(("127.0.0.1", 0), Service)
open(sys.argv[1], "w").write(str(server.server_port))
server.serve_forever()
PY
service_pid=$!
for _ in $(seq 50); do [[ -s $work/port ]] && break; sleep 0.1; done
host="127.0.0.1:$(cat "$work/port")"

mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24" env -u QT_QPA_PLATFORM "$child" \
    --sponsor-host "$host" --price-host "$host" --lookup "https://item.jd.com/100012043978.html" \
    --busy-screenshot "$PWD/docs/lookup-busy.png"
